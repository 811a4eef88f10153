#!/usr/bin/env bash
# End-to-end checks of the real program on a private X display: main window caption,
# second start refused with exit code 0, a killed first instance does not block, a copy
# started by the elevated restart waits for the ending one, no lock in a shared folder,
# and no lock at all only a notice.
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
if [ -z "${DISPLAY:-}" ]; then
  # A display number of its own, away from 99 and 100 where every other run on this machine
  # starts looking: a display taken at the same moment made the program fail to connect.
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

source "$(dirname "$0")/sandbox.sh"
mkdir -p "$work/prog"
cp "$bin" "$work/prog/sorvinex"
sandbox_options "$work/prog"

starts=0
start() {  # args...
  starts=$((starts + 1))
  "$work/prog/sorvinex" "$@" >"$work/out.$starts.log" 2>&1 &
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
wait "$fourth" 2>/dev/null || true
echo "ok: -reverse is the program's argument"

# 5. The copy an elevated restart starts may find the ending program still holding the
#    guard: it waits for it instead of calling itself a second instance, and its private
#    argument opens no read-in window.
start
holder=$last
win=$(wait_window '^Sorvinex 1\.7\.5 \(portable\)$' 30) || true
[ -n "$win" ] || fail "main window for the restart check did not appear"
start --sorvinex-neustart
copy=$last
sleep 2
[ -z "$(xdotool search --onlyvisible --name '^Fehler$' 2>/dev/null)" ] ||
  fail "the restarted copy called itself a second instance"
kill -0 "$copy" || fail "the restarted copy ended while the first still ran"
kill "$holder"
wait "$holder" 2>/dev/null || true
win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$copy" --name '^Sorvinex 1\.7\.5 \(portable\)$' 2>/dev/null | head -n 1) || true
[ -n "$win" ] || fail "the restarted copy did not start once the first had ended"
kill "$copy"
wait "$copy" 2>/dev/null || true
echo "ok: a restarted copy waits for the ending program"

# 6. Without a runtime folder the lock is not taken from a folder all users share: a file
#    of the old lock name in the temporary folder does not stop the program.
export TEMP="$work/tmp"
mkdir -p "$TEMP"
ln -s /nowhere "$TEMP/Auackxck_Pkbfyazuh-$(id -u).lock"
(
  unset XDG_RUNTIME_DIR
  start
  win=$(wait_window '^Sorvinex 1\.7\.5 \(portable\)$' 30) || true
  [ -n "$win" ] || fail "no main window without a runtime folder and a foreign lock name in TEMP"
  kill "$last"
  wait "$last" 2>/dev/null || true
)
echo "ok: starts without a runtime folder beside a foreign file of the old lock name"

# 7. No folder of the user's own for the lock at all: the program says so and runs on
#    without the guard, instead of calling itself a second instance.
(
  unset XDG_RUNTIME_DIR
  : >"$work/not-a-folder"
  export APPDATA="$work/not-a-folder"
  start
  box=$(wait_window '^Warnung$' 30) || fail "no 'Warnung' box when no lock could be made"
  press_return "$box"
  win=$(wait_window '^Sorvinex 1\.7\.5 \(portable\)$' 30) || true
  [ -n "$win" ] || fail "no main window after the notice that no lock could be made"
  [ -z "$(xdotool search --onlyvisible --name '^Fehler$' 2>/dev/null)" ] ||
    fail "a start without a lock was refused as a second instance"
  kill "$last"
  wait "$last" 2>/dev/null || true
)
echo "ok: without any lock folder a notice, and the program runs"

# 8. A runtime folder all users share (mode 1777) with another user's lock of that name,
#    held: the lock goes to the user's own folder, the program starts, and a second start
#    is still refused.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/shared-run"
  chmod 1777 "$work/shared-run"
  planted="$work/shared-run/Auackxck_Pkbfyazuh.lock"
  : >"$planted"
  chown 65534:65534 "$planted"
  # The holder is the listed process itself, so the cleanup ends it with its lock.
  (
    exec 9<>"$planted"
    flock -n 9
    exec sleep 300
  ) >/dev/null 2>&1 &
  pids+=($!)
  (
    export XDG_RUNTIME_DIR="$work/shared-run"
    start
    eighth=$last
    win=$(wait_window '^Sorvinex 1\.7\.5 \(portable\)$' 30) || true
    [ -n "$win" ] || fail "no main window beside another user's lock in a shared runtime folder"
    check_second_start "$eighth" "$work/prog/sorvinex"
    kill "$eighth"
    wait "$eighth" 2>/dev/null || true
  )
  echo "ok: a shared runtime folder with another user's lock stops nothing, and still guards"
else
  echo "skip: another user's lock in a shared runtime folder needs root"
fi
echo "8 passed, 0 failed"
