# Sourced: the Wine prefix and environment of the Windows build's test runs.
#   source scripts/wine-env.sh BUILD_DIR QT_PREFIX
# Sets WINEPREFIX (BUILD_DIR/wineprefix), WINEPATH (Qt's and MinGW's DLLs), wine and wineserver;
# defines start_wine and stop_wine.
wine_build=$1
wine_qt=$2
wine=$(command -v /usr/lib/wine/wine64 wine64 wine | head -n 1) || true
wineserver=$(command -v /usr/lib/wine/wineserver wineserver | head -n 1) || true
if [ -z "$wine" ] || [ -z "$wineserver" ]; then
  echo "wine-env.sh: wine or wineserver not found" >&2
  exit 1
fi
export WINEPREFIX="$wine_build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing to install, no dialog asking for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
winelog="$wine_build/wine.log"
wine_dir() { echo "Z:${1//\//\\}"; }
mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
# The programs are linked against MinGW's runtime DLLs and Qt's: found here without copying.
export WINEPATH="$(wine_dir "$wine_qt/bin");$(wine_dir "$mingw_runtime");$(wine_dir /usr/x86_64-w64-mingw32/lib)"

stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
start_wine() {
  mkdir -p "$WINEPREFIX"
  stop_wine
  # Every stream redirected: a Wine process that inherits ctest's output pipe keeps it open and
  # ctest waits for it forever.
  (unset DISPLAY WAYLAND_DISPLAY; "$wineserver" -p </dev/null >"$winelog" 2>&1
   "$wine" wineboot </dev/null >>"$winelog" 2>&1)
  # Qt's variables of this shell do not reach Windows programs: Wine takes them from the
  # prefix's registry. Offscreen finds no fonts without a folder of them; the log goes to
  # stderr, not to OutputDebugString.
  local fonts
  fonts=$(wine_dir /usr/share/fonts/truetype/dejavu)
  "$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d "$fonts" /f </dev/null >>"$winelog" 2>&1
  "$wine" reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f </dev/null >>"$winelog" 2>&1
}
# The Windows path (Z:...) of a Linux path.
winepath_of() { wine_dir "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
