#!/usr/bin/env bash
# Cross-builds core and platform for 64-bit Windows and runs their tests under Wine, in a
# Wine prefix of its own inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-windows-deps.sh
jobs=$(nproc)
build="$PWD/build-win"

# -O1 without debug information: the statically linked test programs build far faster than
# with -O2 -g, and what is tested here is the Windows behaviour, not the optimiser.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DSORVINEX_BUILD_UI=OFF \
  -DSORVINEX_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs"

wine=$(command -v /usr/lib/wine/wine64 wine64 wine | head -n 1) || true
wineserver=$(command -v wineserver /usr/lib/wine/wineserver | head -n 1) || true
if [ -z "$wine" ] || [ -z "$wineserver" ]; then
  echo "test-windows.sh: wine or wineserver not found" >&2
  exit 1
fi

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing to install, no dialog asking for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
winelog="$build/wine.log"

stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
stop_wine
# Every stream redirected: a Wine process that inherits ctest's output pipe keeps it open
# and ctest waits for it forever.
"$wineserver" -p </dev/null >"$winelog" 2>&1
"$wine" wineboot </dev/null >>"$winelog" 2>&1

# A Wine process now and then fails to start on a loaded machine (a test "fails" in a few
# milliseconds without a line of output); such a test gets one more run, a real failure fails
# again.
if ! ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300; then
  echo "test-windows.sh: running the failed tests once more"
  ctest --test-dir "$build" --rerun-failed --output-on-failure --timeout 300
fi
