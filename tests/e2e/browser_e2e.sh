#!/usr/bin/env bash
# End-to-end check of the catalogue browser on a private X display with a window manager
# (twm): it is a window of its own, so minimising the main window leaves it shown.
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
for tool in twm xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

source "$(dirname "$0")/sandbox.sh"
mkdir -p "$work/prog/data"
cp "$bin" "$work/prog/sorvinex"
sandbox_options "$work/prog"
printf '[Drive] /: \r\n[Root] /\r\n\r\n[D] x\r\n' >"$work/prog/data/Probe.sorvx"
printf '%s\n' 'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' \
  'IconManagerFont "fixed"' 'RandomPlacement' 'NoTitle' >"$work/twmrc"
export LANG=C.UTF-8

twm -f "$work/twmrc" >/dev/null 2>&1 &
pids+=($!)
sleep 1
"$work/prog/sorvinex" >"$work/out.log" 2>&1 &
pids+=($!)
win=$(wait_window '^Sorvinex 1\.7\.5' 30) || fail "main window did not appear"

# Ctrl+B opens the browser; twm gives the focus to the window under the pointer.
xdotool mousemove --window "$win" 200 200
xdotool key ctrl+b
wait_window '^Archiv Browser$' 15 >/dev/null || fail "the browser did not open"

xdotool windowminimize "$win"
for _ in $(seq 50); do
  [ -n "$(find_window '^Sorvinex 1\.7\.5')" ] || break
  sleep 0.1
done
[ -z "$(find_window '^Sorvinex 1\.7\.5')" ] || fail "the main window was not minimised"
sleep 0.5
[ -n "$(find_window '^Archiv Browser$')" ] || fail "minimising the main window hid the browser"
echo "ok: the browser stays shown while the main window is minimised"
