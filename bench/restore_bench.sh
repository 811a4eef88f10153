#!/usr/bin/env bash
# The restore of `sorvinex-cli wiederherstellen` against `cat BACKUP > FILE && sync FILE` of
# the same backup, both whole processes on the same disk: both read the backup once, write
# as much and wait until it is on the disk. Two sets: 100 catalogues of about 6 MB (600 MB),
# restored into an empty folder ("empty") and over the same catalogues ("over", cat then
# writes over a copy of the backup), and 1,000 of about 60 KB (60 MB, where the cost of each
# catalogue's own file shows). The folder and the copy are made ready and the disk flushed
# before each run, outside the time. The two
# run in turn, A B A B; each line gives the medians with the fastest and slowest run in
# brackets, and the median of the pair ratios restore / (cat + sync) with their spread.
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
ms() { awk '{printf "%.0f", $1 * 1000}'; }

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

measure() {  # set, label, empty|over
  local set="$base/$1" i t0 t1 a b
  local ours=() cats=() ratios=()
  mkdir -p "$set/restored"
  cat "$set/alle.svbak" >/dev/null  # both read it from the page cache
  for ((i = 0; i < runs; i++)); do
    rm -rf "$set/restored" && mkdir "$set/restored"
    [ "$3" = empty ] || cp "$set/kat/"*.sorvx "$set/restored/"
    sync
    t0=$(now)
    "$cli" --daten "$set/restored" wiederherstellen --ja "$set/alle.svbak" >/dev/null
    t1=$(now)
    a=$(echo "$t1 - $t0" | bc -l)
    rm -f "$set/copy"
    [ "$3" = empty ] || cp "$set/alle.svbak" "$set/copy"
    sync
    t0=$(now)
    cat "$set/alle.svbak" >"$set/copy" && sync "$set/copy"
    t1=$(now)
    b=$(echo "$t1 - $t0" | bc -l)
    ours+=("$a") cats+=("$b") ratios+=("$(echo "$a / $b" | bc -l)")
  done
  rm -rf "$set/restored" "$set/copy"
  printf '%-22s restore %5s ms [%s-%s] | cat+sync %5s ms [%s-%s] | ratio %.2f [%.2f-%.2f]\n' \
    "$2" \
    "$(printf '%s\n' "${ours[@]}" | median | ms)" "$(printf '%s\n' "${ours[@]}" | lowest | ms)" \
    "$(printf '%s\n' "${ours[@]}" | highest | ms)" \
    "$(printf '%s\n' "${cats[@]}" | median | ms)" "$(printf '%s\n' "${cats[@]}" | lowest | ms)" \
    "$(printf '%s\n' "${cats[@]}" | highest | ms)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | lowest)" \
    "$(printf '%s\n' "${ratios[@]}" | highest)"
}

make_set big 100 6000
make_set small 1000 60
echo "data in $base, $runs runs each"
measure big "100 x 6 MB, empty" empty
measure big "100 x 6 MB, over" over
measure small "1000 x 60 KB, empty" empty
