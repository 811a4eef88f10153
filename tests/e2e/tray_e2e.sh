#!/usr/bin/env bash
# End-to-end check of the notification-area icon on a private X display with a window
# manager (twm) and a tray (trayer): minimising hides the window behind the tray icon, a
# click brings it back, "Nein" to the end question from the tray menu keeps the program
# running while hidden, "Ja" ends it.
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
for tool in twm trayer xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

SANDBOX_KILL=TERM
source "$(dirname "$0")/sandbox.sh"
mkdir -p "$work/prog"
cp "$bin" "$work/prog/sorvinex"
sandbox_options "$work/prog" MinimizeToTray=1
printf '%s\n' 'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' \
  'IconManagerFont "fixed"' 'RandomPlacement' 'NoTitle' > "$work/twmrc"
export LANG=C.UTF-8
main_visible() { [ -n "$(find_window '^Sorvinex 1\.7\.5')" ]; }
wait_for() {  # seconds, command...
  local until=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.2
  done
}
tray_icon() { xdotool search --onlyvisible --classname sorvinex 2>/dev/null | head -n 1; }
has_tray_icon() { [ -n "$(tray_icon)" ]; }
not() { ! "$@"; }

twm -f "$work/twmrc" >/dev/null 2>&1 &
pids+=($!)
sleep 1
trayer --edge bottom --align right --widthtype pixel --width 64 --heighttype pixel --height 32 \
  >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$work/prog/sorvinex" >"$work/out.log" 2>&1 &
prog=$!
pids+=($prog)
win=$(wait_window '^Sorvinex 1\.7\.5' 30) || true
[ -n "$win" ] || fail "main window did not appear"

minimise_to_tray() {
  xdotool windowminimize "$win"
  wait_for 10 not main_visible || fail "minimising did not hide the window"
  wait_for 10 has_tray_icon || fail "no tray icon after minimising"
}

# 1. Minimise: only the tray icon remains; a click brings the window back.
minimise_to_tray
echo "ok: minimised into the tray"
xdotool mousemove --window "$(tray_icon)" 5 5 click 1
wait_for 10 main_visible || fail "a click on the tray icon did not bring the window back"
echo "ok: tray icon click restores the window"

# 2. Tray menu "Sorvinex beenden", answered "Nein": still running, still in the tray.
minimise_to_tray
end_from_tray() {  # key that answers the question
  local box="" try
  # On a loaded machine the menu may not be open yet when the keys come: try again.
  for try in 1 2 3; do
    xdotool mousemove --window "$(tray_icon)" 5 5 click 3
    sleep 1
    # The last item of the tray menu is the end command.
    xdotool key Up Return
    box=$(wait_window '^Programm beenden$' 10) && break
    xdotool key Escape
  done
  [ -n "$box" ] || fail "no end question"
  xdotool mousemove --window "$box" 10 10
  sleep 0.5
  xdotool key "$@"
}
# Tab moves from "Ja" to "Nein".
end_from_tray Tab space
sleep 2
kill -0 "$prog" 2>/dev/null || fail "answering Nein ended the program"
main_visible && fail "answering Nein showed the window"
has_tray_icon || fail "answering Nein removed the tray icon"
echo "ok: Nein keeps the program running in the tray"

# 3. The same with "Ja" ends it.
end_from_tray space
wait_for 15 not kill -0 "$prog" 2>/dev/null || fail "answering Ja did not end the program"
rc=0
wait "$prog" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc"
echo "ok: Ja ends the program"
echo "3 passed, 0 failed"
