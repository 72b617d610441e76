# Cross toolchain: 64-bit Windows executables from mingw-w64 on Linux.
#
# The compilers are looked up by name, the posix thread-model variants first
# (Debian's x86_64-w64-mingw32-g++-posix): with the win32 model GCC 12 has no
# std::mutex and GoogleTest does not build. Other distributions, whose plain
# x86_64-w64-mingw32-g++ already uses posix threads, need nothing; set
# MINGW_PREFIX for another triplet and MINGW_SYSROOT for another target root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(NOT MINGW_PREFIX)
    set(MINGW_PREFIX x86_64-w64-mingw32)
endif()

find_program(MINGW_C_COMPILER NAMES ${MINGW_PREFIX}-gcc-posix ${MINGW_PREFIX}-gcc REQUIRED)
find_program(MINGW_CXX_COMPILER NAMES ${MINGW_PREFIX}-g++-posix ${MINGW_PREFIX}-g++ REQUIRED)
find_program(MINGW_RC_COMPILER NAMES ${MINGW_PREFIX}-windres windres REQUIRED)
set(CMAKE_C_COMPILER ${MINGW_C_COMPILER})
set(CMAKE_CXX_COMPILER ${MINGW_CXX_COMPILER})
set(CMAKE_RC_COMPILER ${MINGW_RC_COMPILER})

# Headers and libraries of the target: Debian's /usr/x86_64-w64-mingw32, or
# the sys-root layout of Fedora and openSUSE.
if(NOT MINGW_SYSROOT)
    if(EXISTS /usr/${MINGW_PREFIX}/sys-root/mingw)
        set(MINGW_SYSROOT /usr/${MINGW_PREFIX}/sys-root/mingw)
    else()
        set(MINGW_SYSROOT /usr/${MINGW_PREFIX})
    endif()
endif()
set(CMAKE_FIND_ROOT_PATH ${MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A GoogleTest installed for Linux must never be taken for the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
