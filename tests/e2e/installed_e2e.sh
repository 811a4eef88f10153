#!/usr/bin/env bash
# The program of an unpacked package (ROOT/usr/...), started through its bin/ link on an
# X display: installed mode (no "(portable)" in the caption, files in the per-user folder,
# nothing written beside the program), F1 opening the package's manual
# (help/Sorvinex.html beside the program) with the desktop's opener, here a recording
# xdg-open, and a second start refused through the same link.
set -euo pipefail
root=${1:?unpacked package root}
bin="$root/usr/bin/sorvinex"
progdir="$root/usr/lib/sorvinex"
source "$(dirname "$0")/sandbox.sh"
before=$(ls -A "$progdir")
[ -s "$progdir/help/Sorvinex.html" ] || fail "no manual $progdir/help/Sorvinex.html"

mkdir -p "$work/bin"
printf '#!/bin/sh\necho recorder.desktop\n' >"$work/bin/xdg-mime"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-mime" "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

"$bin" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
# A first start has no options.ini yet: its notice is answered until the window shows.
wait_window '^Sorvinex 1\.7\.5$' 30 '^Datei nicht gefunden$' >/dev/null || {
  cat "$work/first.log"
  fail "main window 'Sorvinex 1.7.5' (installed mode) did not appear"
}
[ -z "$(find_window 'portable')" ] || fail "a window says portable"
echo "ok: installed-mode caption"

[ -d "$APPDATA/Sorvinex" ] || fail "no per-user folder $APPDATA/Sorvinex"
[ -d "$APPDATA/Sorvinex/data" ] || fail "no catalogue folder under the per-user folder"
[ "$(ls -A "$progdir")" = "$before" ] || fail "files written beside the program: $(ls -A "$progdir")"
echo "ok: per-user folders, nothing beside the program"

# F1. Without a window manager nothing gives the main window the focus its shortcuts need.
main=$(find_window '^Sorvinex 1\.7\.5$')
xdotool mousemove --window "$main" 200 200
xdotool windowfocus --sync "$main"
sleep 0.2
xdotool key F1
until=$((SECONDS + 15))
while [ ! -s "$work/opened" ] && [ "$SECONDS" -lt "$until" ]; do sleep 0.1; done
box=$(find_window '^\(Fehler\|Anleitung nicht gefunden\)$')
[ -s "$work/opened" ] || fail "F1 opened nothing${box:+, a box came: $(xdotool getwindowname "$box")}"
manual=$(cd "$progdir/help" && pwd -P)/Sorvinex.html
grep -qx "\(file://\)\?\($progdir/help/Sorvinex.html\|$manual\)" "$work/opened" ||
  fail "F1 opened $(cat "$work/opened"), expected $progdir/help/Sorvinex.html"
echo "ok: F1 opens the installed manual"

check_second_start "$first" "$bin"
echo "ok: second start through bin/sorvinex refused"
kill "$first"
