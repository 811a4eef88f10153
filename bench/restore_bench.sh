#!/usr/bin/env bash
# The restore of `sorvinex-cli wiederherstellen` against `cat BACKUP > FILE && sync FILE` of
# the same backup, both whole processes on the same disk: both read the backup once, write
# as much and wait until it is on the disk. Two sets: 100 catalogues of about 6 MB (600 MB),
# restored into an empty folder ("empty") and over the same catalogues ("over", cat then
# writes over a copy of the backup), and 1,000 of about 60 KB (60 MB, where the cost of each
# catalogue's own file shows). For the cost of that, `cp` of the catalogues as separate files
# followed by `sync -f` runs beside them. The folders and the copy are made ready and the
# disk flushed before each run, outside the time. The three run in turn; each line gives
# the median times (ms) and the median of the pair ratios restore / (cat + sync) and
# restore / (cp + sync -f), each with the fastest and slowest in brackets.
#   bench/restore_bench.sh BUILD_DIR [FOLDER, default the temp folder] [RUNS, default 7]
set -euo pipefail
build=${1:?build folder}
base=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/sorvinex-restore-bench.XXXXXX")
runs=${3:-7}
cli="$build/src/program/sorvinex-cli"
trap 'rm -rf "$base"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
lowest() { sort -g | head -n 1; }
highest() { sort -g | tail -n 1; }
ms_each() { awk '{printf "%.1f\n", $1 * 1000}'; }

# COUNT catalogues of about KB kilobytes each (a few sizes around it), and their backup.
make_set() {  # name, count, kB
  local dir="$base/$1/kat" i kb
  mkdir -p "$dir"
  for ((i = 0; i < $2; i++)); do
    kb=$(($3 * (50 + (i * 37) % 101) / 100))
    { printf '[Drive] /: DATEN\r\n[Root] /media/daten/\r\n\r\n'
      { yes "[D] Fotos\\$i\\IMG_$((i * 7919)) Urlaub am Meer.jpg"$'\r' || true; } |
        head -c $((kb * 1024))
    } >"$dir/Archiv $i.sorvx"
  done
  "$cli" --daten "$dir" sichern "$base/$1/alle.svbak" >/dev/null
}

# "median [fastest-slowest]" of the numbers given.
spread() {  # format, numbers...
  local f=$1
  shift
  printf "$f [$f-$f]" "$(printf '%s\n' "$@" | median)" "$(printf '%s\n' "$@" | lowest)" \
    "$(printf '%s\n' "$@" | highest)"
}

seconds() {  # command... ; its wall time (its output is dropped)
  local t0 t1
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

measure() {  # set, label, empty|over
  local set="$base/$1" i a b c
  local ours=() cats=() cps=() byCat=() byCp=()
  cat "$set/alle.svbak" >/dev/null  # all read it from the page cache
  prepare() {  # folder
    rm -rf "$1" && mkdir "$1"
    [ "$3" = empty ] || cp "$set/kat/"*.sorvx "$1/"
  }
  for ((i = 0; i < runs; i++)); do
    prepare "$set/restored" "" "$3" && sync
    a=$(seconds "$cli" --daten "$set/restored" wiederherstellen --ja "$set/alle.svbak")
    rm -f "$set/copy"
    [ "$3" = empty ] || cp "$set/alle.svbak" "$set/copy"
    sync
    b=$(seconds sh -c 'cat "$1" >"$2" && sync "$2"' - "$set/alle.svbak" "$set/copy")
    prepare "$set/copies" "" "$3" && sync
    c=$(seconds sh -c 'cp "$1"/*.sorvx "$2"/ && sync -f "$2"' - "$set/kat" "$set/copies")
    ours+=("$a") cats+=("$b") cps+=("$c")
    byCat+=("$(echo "$a / $b" | bc -l)") byCp+=("$(echo "$a / $c" | bc -l)")
  done
  rm -rf "$set/restored" "$set/copy" "$set/copies"
  printf '%-20s restore %s | cat+sync %s ratio %s | cp+sync -f %s ratio %s\n' "$2" \
    "$(spread %.0f $(printf '%s\n' "${ours[@]}" | ms_each))" \
    "$(spread %.0f $(printf '%s\n' "${cats[@]}" | ms_each))" "$(spread %.2f "${byCat[@]}")" \
    "$(spread %.0f $(printf '%s\n' "${cps[@]}" | ms_each))" "$(spread %.2f "${byCp[@]}")"
}

make_set big 100 6000
make_set small 1000 60
echo "data in $base, $runs runs each"
measure big "100 x 6 MB, empty" empty
measure big "100 x 6 MB, over" over
measure small "1000 x 60 KB, empty" empty
