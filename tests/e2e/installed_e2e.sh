#!/usr/bin/env bash
# The program of an unpacked package (ROOT/usr/...), started through its bin/ link on an
# X display: installed mode (no "(portable)" in the caption, files in the per-user folder,
# nothing written beside the program) and a second start refused through the same link.
set -euo pipefail
root=${1:?unpacked package root}
bin="$root/usr/bin/sorvinex"
progdir="$root/usr/lib/sorvinex"
source "$(dirname "$0")/sandbox.sh"
before=$(ls -A "$progdir")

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

check_second_start "$first" "$bin"
echo "ok: second start through bin/sorvinex refused"
kill "$first"
