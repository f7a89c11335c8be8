# Cross-compiling zekra.exe for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# Programs built here run on this machine through wine, tests included.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEKRA_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tools")
# The compilers of the POSIX thread model where they exist: GoogleTest needs std::mutex, which
# the win32 thread model of older compilers lacks.
find_program(ZEKRA_MINGW_CXX NAMES ${ZEKRA_MINGW_PREFIX}-g++-posix ${ZEKRA_MINGW_PREFIX}-g++
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(ZEKRA_MINGW_CC NAMES ${ZEKRA_MINGW_PREFIX}-gcc-posix ${ZEKRA_MINGW_PREFIX}-gcc
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_C_COMPILER ${ZEKRA_MINGW_CC})
set(CMAKE_CXX_COMPILER ${ZEKRA_MINGW_CXX})
set(CMAKE_RC_COMPILER ${ZEKRA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEKRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the compiler's runtime libraries are linked in, so nothing but
# the system's own DLLs is needed beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# How the build runs its own programs (test discovery, ctest) on this machine.
find_program(ZEKRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZEKRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEKRA_WINE})
endif()
