#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows against Qt for MinGW, runs its tests (core,
# platform and the windows, offscreen) under Wine in a Wine prefix of its own inside the build
# folder, then makes the portable folder and the installer and tries both with the real program
# under Wine (scripts/package-windows.sh).
#
# Qt for MinGW: SORVINEX_QT_MINGW=PREFIX names any Qt 6 for MinGW-w64 (the folder holding
# lib/cmake/Qt6); without it the toolchain beside the repository
# (../shared/toolchains/qt6-mingw-*.tar.xz) is unpacked into build-win/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-windows-deps.sh
jobs=$(nproc)
build="$PWD/build-win"
mkdir -p "$build"

qt=${SORVINEX_QT_MINGW:-}
if [ -z "$qt" ]; then
  # shared/ lies beside the repository; beside the main one for a git worktree.
  common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || echo .git)
  tarball=$(ls ../shared/toolchains/qt6-mingw-*.tar.xz "$common"/../../shared/toolchains/qt6-mingw-*.tar.xz \
    2>/dev/null | head -n 1) || true
  if [ -z "$tarball" ]; then
    echo "test-windows.sh: no Qt for MinGW (set SORVINEX_QT_MINGW)" >&2
    exit 1
  fi
  qt="$build/qt6-mingw"
  if [ "$(cat "$build/qt6-mingw.from" 2>/dev/null)" != "$(basename "$tarball")" ] ||
    [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    rm -rf "$qt"
    tar -xJf "$tarball" -C "$build"
    basename "$tarball" >"$build/qt6-mingw.from"
  fi
fi

# Qt's German translations are the same files on every platform; the window tests (run with
# Qt's DLLs from the prefix) look for them in the prefix.
if [ ! -f "$qt/translations/qtbase_de.qm" ]; then
  mkdir -p "$qt/translations"
  cp /usr/share/qt6/translations/qtbase_de.qm "$qt/translations/"
fi

# -O1 without debug information: the test programs build far faster than with -O2 -g, and what
# is tested here is the Windows behaviour, not the optimiser.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DSORVINEX_BUILD_UI=ON \
  -DSORVINEX_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs"

source ./scripts/wine-env.sh "$build" "$qt"
trap stop_wine EXIT
# The window tests run offscreen; with a display Wine would open its windows there.
unset DISPLAY WAYLAND_DISPLAY
start_wine

# A Wine process now and then fails to start on a loaded machine (a test "fails" in a few
# milliseconds without a line of output); such a test gets one more run, a real failure fails
# again.
if ! ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300; then
  echo "test-windows.sh: running the failed tests once more"
  ctest --test-dir "$build" --rerun-failed --output-on-failure --timeout 300
fi
stop_wine

./scripts/package-windows.sh "$build" "$qt"
