#!/usr/bin/env bash
# The program of an unpacked package (ROOT/usr/...), started through its bin/ link on an
# X display: installed mode (no "(portable)" in the caption, files in the per-user folder,
# nothing written beside the program) and a second start refused through the same link.
set -euo pipefail
root=${1:?unpacked package root}
bin="$root/usr/bin/sorvinex"
progdir="$root/usr/lib/sorvinex"
source "$(dirname "$0")/sandbox.sh"
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }
press_return() {  # window
  xdotool mousemove --window "$1" 20 20
  xdotool key Return
}
before=$(ls -A "$progdir")

"$bin" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
# A first start has no options.ini yet: its notice is answered until the window shows.
main=""
for _ in $(seq 1 300); do
  main=$(find_window '^Sorvinex 1\.7\.5$')
  [ -n "$main" ] && break
  box=$(find_window '^Datei nicht gefunden$')
  [ -n "$box" ] && press_return "$box"
  sleep 0.1
done
[ -n "$main" ] || fail "main window 'Sorvinex 1.7.5' (installed mode) did not appear"
[ -z "$(find_window 'portable')" ] || fail "a window says portable"
echo "ok: installed-mode caption"

[ -d "$APPDATA/Sorvinex" ] || fail "no per-user folder $APPDATA/Sorvinex"
[ -d "$APPDATA/Sorvinex/data" ] || fail "no catalogue folder under the per-user folder"
[ "$(ls -A "$progdir")" = "$before" ] || fail "files written beside the program: $(ls -A "$progdir")"
echo "ok: per-user folders, nothing beside the program"

"$bin" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
box=""
for _ in $(seq 1 300); do
  box=$(find_window '^Fehler$')
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "second start through the link showed no 'Fehler' box"
press_return "$box"
rc=0
timeout 20 tail --pid="$second" -f /dev/null || fail "second start did not end"
wait "$second" || rc=$?
[ "$rc" -eq 0 ] || fail "second start exit code $rc"
kill -0 "$first" || fail "first instance ended"
echo "ok: second start through bin/sorvinex refused"
kill "$first"
