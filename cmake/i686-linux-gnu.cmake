# Cross-build for 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu). GCC
# computes doubles on the x87 unit there by default, in 80-bit registers; the project's
# CMakeLists.txt adds -msse2 -mfpmath=sse for every 32-bit x86 target, so each operation is
# one IEEE double operation as on every other platform.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# The Release program is static and runs natively on an x86-64 Linux. The test programs
# (listed at build time, run by ctest) are linked dynamically against the cross libraries:
# the loader of those libraries starts them and finds the rest under --library-path. A
# kernel without 32-bit x86 support (some virtual machines have none) refuses the loader
# itself ("Exec format error"); there they run under qemu-i386-static, which finds the loader
# and the libraries under -L.
execute_process(COMMAND /usr/i686-linux-gnu/lib/ld-linux.so.2 --version
                RESULT_VARIABLE CMATINV_I686_NATIVE OUTPUT_QUIET ERROR_QUIET)
if(CMATINV_I686_NATIVE STREQUAL "0")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static -L /usr/i686-linux-gnu)
  # Under qemu-i386 7.2 a dynamically linked 32-bit program that starts a thread hangs in
  # the thread's creation, using a whole processor; linked statically, it runs. The unit
  # tests start threads (a writer at the other end of a FIFO), so there every program is
  # linked statically.
  set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
