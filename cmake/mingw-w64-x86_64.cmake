# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, needed for
# std::thread and std::mutex). Test programs run under Wine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SORVINEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SORVINEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORVINEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SORVINEX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SORVINEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked against MinGW's runtime DLLs, the same C++ runtime that Qt's DLLs load (two
# runtimes in one process would each keep their own heap and exception state). The DLLs go
# beside the program (deploy-qt-mingw.sh); tests under Wine find them through WINEPATH.

# Debian puts the loader in /usr/lib/wine; other systems have wine64 or wine on PATH.
find_program(SORVINEX_WINE NAMES wine64 wine
  PATHS /usr/lib/wine /usr/lib64/wine /opt/wine-stable/bin NO_CMAKE_FIND_ROOT_PATH)
if(SORVINEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SORVINEX_WINE})
endif()
