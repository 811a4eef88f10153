#!/usr/bin/env bash
# Cross-builds core and platform for 64-bit Windows and runs their tests under Wine, in a
# Wine prefix of its own inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-windows-deps.sh
jobs=$(nproc)
build="$PWD/build-win"

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVINEX_BUILD_UI=OFF -DSORVINEX_BUILD_BENCH=OFF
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

ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300
