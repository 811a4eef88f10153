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

# The program's output, when a script kept it as $work/out.*.log, tells why a window never came.
fail() {
  local log
  echo "FAIL: $*"
  for log in "$work"/out.*.log; do
    [ -s "$log" ] && { echo "--- ${log##*/}:"; tail -n 20 "$log"; }
  done
  exit 1
}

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

# The id of the first visible window whose name matches REGEX, or nothing.
find_window() {  # regex
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true
}

# Return in WINDOW. No window manager gives the focus: the key goes to the window under
# the pointer.
press_return() {  # window
  xdotool mousemove --window "$1" 20 20
  xdotool key Return
}

# Prints the id of the window whose name matches REGEX once it shows, waiting up to
# SECONDS; fails when none came. A box whose name matches ANSWER, when given, is answered
# with Return while waiting (a notice that comes first).
wait_window() {  # regex, seconds, [answer regex]
  local until=$((SECONDS + $2)) id
  while :; do
    id=$(find_window "$1")
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    if [ -n "${3:-}" ]; then
      id=$(find_window "$3")
      [ -z "$id" ] || press_return "$id"
    fi
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}

# A second start (COMMAND...) while the instance FIRST runs: it shows the "Fehler" box,
# ends with exit code 0 once the box is answered, and FIRST keeps running.
check_second_start() {  # first pid, command...
  local first=$1 second box rc=0
  shift
  "$@" >"$work/second.log" 2>&1 &
  second=$!
  pids+=("$second")
  box=$(wait_window '^Fehler$' 30) || fail "second start showed no 'Fehler' box"
  press_return "$box"
  timeout 20 tail --pid="$second" -f /dev/null || fail "second start did not end"
  wait "$second" || rc=$?
  [ "$rc" -eq 0 ] || fail "second start exit code $rc"
  kill -0 "$first" || fail "first instance ended"
}

# A window manager (twm, no titles) for scripts that type into windows: it gives the keys to
# the window under the pointer.
start_twm() {
  printf '%s\n' 'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' \
    'IconManagerFont "fixed"' 'RandomPlacement' 'NoTitle' >"$work/twmrc"
  twm -f "$work/twmrc" >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# Points at WINDOW (at x y, else 20 20), so that the keys that follow go there.
point() {  # window, [x y]
  xdotool mousemove --window "$1" "${2:-20}" "${3:-20}"
  sleep 0.2
}

# Waits up to SECONDS until no window's name matches REGEX; fails when one still does.
gone() {  # regex, seconds
  local until=$((SECONDS + $2))
  while [ -n "$(find_window "$1")" ]; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}
