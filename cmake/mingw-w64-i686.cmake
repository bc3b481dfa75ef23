# Cross-compiling cmatinv.exe for 32-bit Windows on Debian with MinGW-w64
# (g++-mingw-w64-i686). The program starts no thread, so the compiler with the native
# Windows thread model serves; the POSIX one would add the winpthread library for nothing.
# Doubles are computed with SSE2, as on every 32-bit x86 target (see CMakeLists.txt); the
# program needs a processor with SSE2, which every Windows since 8 requires anyway.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW tree only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
