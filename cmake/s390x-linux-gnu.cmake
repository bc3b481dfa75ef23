# Cross-build for 64-bit IBM Z Linux (s390x, big-endian) with Debian's cross compiler
# (g++-s390x-linux-gnu); the programs run under qemu-s390x-static. Every byte order the
# program depends on (the reader's bytes, the files it writes) is tried there. GCC contracts
# a * b + c into one fused multiply-add (madbr) by default on s390x too; the project's
# -ffp-contract=off keeps every operation rounded on its own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# Test programs built for s390x (listed at build time, run by ctest) run under qemu, which
# finds their dynamic loader and libraries under -L.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x-static -L /usr/s390x-linux-gnu)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
