#!/usr/bin/env bash
# End-to-end checks of the real program on a private X display: main window caption,
# second start refused with exit code 0, a killed first instance does not block.
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

source "$(dirname "$0")/sandbox.sh"
mkdir -p "$work/prog"
cp "$bin" "$work/prog/sorvinex"
sandbox_options "$work/prog"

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
check_second_start "$first" "$work/prog/sorvinex"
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
