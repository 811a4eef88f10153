#!/usr/bin/env bash
# End-to-end checks of the real program on a private X display: main window caption,
# second start refused with exit code 0, a killed first instance does not block.
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog" "$work/run" "$work/appdata"
chmod 700 "$work/run"
cp "$bin" "$work/prog/sorvinex"
printf '[Options]\r\nStartscreen=0\r\nDataPath=%s\r\n' "$work/prog/data" > "$work/prog/options.ini"
export XDG_RUNTIME_DIR="$work/run" APPDATA="$work/appdata"
unset QT_QPA_PLATFORM

fail() { echo "FAIL: $*"; exit 1; }

wait_window() {  # name regex, seconds
  timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

start() {  # args...
  "$work/prog/sorvinex" "$@" >"$work/out.$$.log" 2>&1 &
  pids+=($!)
  last=$!
}

# 1. The main window appears with its caption.
start
first=$last
win=$(wait_window '^Sorvinex 1\.7\.5 \(portable\)$' 30) || true
[ -n "$win" ] || fail "main window 'Sorvinex 1.7.5 (portable)' did not appear"
echo "ok: main window shown"

# 2. A second start shows the refusal and ends with exit code 0.
start
second=$last
box=$(wait_window '^Fehler$' 30) || true
[ -n "$box" ] || fail "second start showed no 'Fehler' box"
# No window manager gives focus: the key goes to the window under the pointer.
xdotool mousemove --window "$box" 20 20
xdotool key Return
rc=0
timeout 20 tail --pid="$second" -f /dev/null || fail "second start did not end"
wait "$second" || rc=$?
[ "$rc" -eq 0 ] || fail "second start exit code $rc"
kill -0 "$first" || fail "first instance ended"
echo "ok: second start refused with exit code 0"

# 3. A killed first instance leaves no stale lock behind.
kill -9 "$first"
wait "$first" 2>/dev/null || true
start -DebugMode
third=$last
win=$(wait_window '^Sorvinex 1\.7\.5 \(Debug-Modus aktiv\) \(portable\)$' 30) || true
[ -n "$win" ] || fail "start after a killed instance did not show the main window"
ls "$work/appdata/Sorvinex/"Sorvinex_*.log >/dev/null || fail "no debug log written"
kill "$third"
wait "$third" 2>/dev/null || true
echo "ok: start after a crash, debug caption and log"

# 4. Qt's own options are the user's first argument too: "-reverse" is no folder, so the
#    read-in window opens (Qt taking the option would leave no argument and no window).
start -reverse
fourth=$last
win=$(wait_window '^Verzeichnisse einlesen$' 30) || true
[ -n "$win" ] || fail "'-reverse' did not reach the program as its argument"
kill "$fourth"
echo "ok: -reverse is the program's argument"
echo "4 passed, 0 failed"
