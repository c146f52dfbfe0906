# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (posix thread model, so that
# std::thread and std::mutex work). Programs are linked statically: they need only Windows' DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLV_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOLV_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and other built programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
