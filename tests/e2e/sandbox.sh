# Sourced by the end-to-end scripts: a work folder removed at the end together with every
# process listed in `pids`, a runtime folder and per-user folders of its own, and the real
# display for Qt. SANDBOX_KILL names the signal the listed processes get (default KILL).
work=$(mktemp -d)
pids=()
sandbox_cleanup() {
  for p in "${pids[@]}"; do kill -"${SANDBOX_KILL:-KILL}" "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap sandbox_cleanup EXIT

mkdir -p "$work/run" "$work/appdata" "$work/share"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" APPDATA="$work/appdata" XDG_DATA_HOME="$work/share"
unset QT_QPA_PLATFORM

fail() { echo "FAIL: $*"; exit 1; }

# options.ini in FOLDER: no start screen, the given lines, the catalogue folder FOLDER/data.
sandbox_options() {  # folder, option lines...
  local folder=$1 line
  shift
  {
    printf '[Options]\r\nStartscreen=0\r\n'
    for line in "$@"; do printf '%s\r\n' "$line"; done
    printf 'DataPath=%s\r\n' "$folder/data"
  } >"$folder/options.ini"
}
