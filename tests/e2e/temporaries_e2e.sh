#!/usr/bin/env bash
# Writers and cleaners in separate processes at the same moment, as a user gets them with
# the window open and a script running: restores of 130 catalogues while `liste` lists the
# folder in a loop and while the window reloads its list (Ctrl+R) again and again, and
# read-ins while four `liste` loops run. Every write must succeed, every catalogue must
# hold what it was written with, and no temporary may be left behind.
# RESTORES and READINS set the rounds (default 20 and 600).
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
cli=${SORVINEX_CLI:?path of sorvinex-cli}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x900x24" bash "$0" "$@"
fi

source "$(dirname "$0")/sandbox.sh"
command -v xdotool >/dev/null || fail "xdotool missing"
restores=${RESTORES:-20}
readins=${READINS:-600}

data=$work/prog/data
mkdir -p "$data" "$work/expected" "$work/quelle/Fotos"
cp "$bin" "$work/prog/sorvinex"
sandbox_options "$work/prog"

# 130 catalogues of different sizes, kept aside to compare with, and their backup.
for i in $(seq 1 130); do
  f="$work/expected/Archiv $i.sorvx"
  printf '[Drive] /: DATEN\r\n[Root] /media/daten/\r\n\r\n' >"$f"
  for j in $(seq 1 $((i % 7 * 20 + 1))); do printf '[D] Fotos\\Bild %d-%d.jpg\r\n' "$i" "$j"; done >>"$f"
done
cp "$work/expected/"*.sorvx "$data/"
"$cli" --daten "$data" sichern "$work/alle.svbak" >/dev/null || fail "backup not written"
for f in a b c; do printf 'x\n' >"$work/quelle/Fotos/$f.jpg"; done

loops=()
start_liste_loop() {
  (while :; do "$cli" --daten "$data" liste >/dev/null 2>&1 || true; done) &
  loops+=($!)
  pids+=($!)
}
stop_loops() {
  local p
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${loops[@]}"; do wait "$p" 2>/dev/null || true; done
  loops=()
}

# A restore that says it restored all 130 and left every catalogue as it was backed up.
restore_rounds() {  # what
  local n ok=0 out
  for n in $(seq 1 "$restores"); do
    if out=$("$cli" --daten "$data" wiederherstellen --ja "$work/alle.svbak" 2>&1) &&
      [[ $out == *"(130 Archive)"* ]]; then
      ok=$((ok + 1))
    else
      echo "round $n: $out"
    fi
  done
  echo "restore against $1: $ok of $restores"
  [ "$ok" -eq "$restores" ] || fail "restores against $1 failed"
}

left_behind() {
  find "$data" -mindepth 1 ! -name '*.sorvx'
}

check_catalogues() {  # what
  local f
  for f in "$work/expected/"*.sorvx; do
    cmp -s "$f" "$data/${f##*/}" || fail "$1: ${f##*/} differs from the backed-up one"
  done
  [ -z "$(left_behind)" ] || fail "$1 left behind: $(left_behind)"
}

# 1. Restores against a `liste` loop.
start_liste_loop
restore_rounds "a liste loop"
stop_loops
check_catalogues "restore against liste"

# 2. Restores against the window reloading its list.
"$work/prog/sorvinex" >"$work/out.window.log" 2>&1 &
pids+=($!)
main=$(wait_window '^Sorvinex 1\.7\.5' 30) || fail "main window did not appear"
xdotool mousemove --window "$main" 300 300
timeout 5 xdotool windowfocus --sync "$main" 2>/dev/null || true
# The reload cleans the folder: a temporary left by a killed writer going shows that the
# keys arrive.
stale="$data/Alt.sorvx.0123456789abcdef.tmp"
: >"$stale"
for _ in $(seq 1 50); do
  [ -e "$stale" ] || break
  xdotool key ctrl+r
  sleep 0.2
done
[ ! -e "$stale" ] || fail "Ctrl+R did not reload the window's list"
(while :; do xdotool key ctrl+r; sleep 0.02; done) &
loops+=($!)
pids+=($!)
restore_rounds "the window's list reload"
stop_loops
check_catalogues "restore against the window"

# 3. Read-ins against four `liste` loops.
for _ in 1 2 3 4; do start_liste_loop; done
ok=0
for n in $(seq 1 "$readins"); do
  if out=$("$cli" --daten "$data" einlesen --ueberschreiben "$work/quelle" Klein 2>&1); then
    ok=$((ok + 1))
  else
    echo "read-in $n: $out"
  fi
done
stop_loops
echo "read-in against four liste loops: $ok of $readins"
[ "$ok" -eq "$readins" ] || fail "read-ins against liste failed"
grep -q 'Fotos' "$data/Klein.sorvx" || fail "Klein.sorvx does not hold the folder"
[ -z "$(left_behind)" ] || fail "read-ins left behind: $(left_behind)"
echo "ok: nothing left behind"
