#!/usr/bin/env bash
# sorvinex-cli search against `LC_ALL=C grep -r -F -i -c` as whole processes, on the
# ~10,000,000-line catalogues of search_bench (made by it when missing), output to a pipe
# (grep stops at its first hit when it writes to /dev/null). Runs the two in turn and
# prints each run's times and the median ratio per term.
#   bench/cli_search_bench.sh BUILD_DIR [DATA_FOLDER] [RUNS]
set -euo pipefail
build=${1:?build folder}
data=${2:-/tmp/sorvinex-search-bench}
runs=${3:-5}
cli="$build/src/program/sorvinex-cli"
[ -d "$data" ] || "$build/bench/search_bench" "$data" --runs 1 --only qzxj >/dev/null
cat "$data"/*.sorvx >/dev/null  # page cache warm

now() { date +%s.%N; }
timed() {  # command... ; prints seconds
  local t0 t1
  t0=$(now)
  "$@" | cat >/dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

printf '%-10s %10s %10s %8s %10s\n' term cli_ms grep_ms ratio hits
# 2019: rare (682 hits); konzert and reise: frequent (388,281 and 524,492 hits).
for term in 2019 konzert reise; do
  ratios=() clis=() greps=()
  for ((i = 0; i < runs; i++)); do
    c=$(timed "$cli" --daten "$data" search "$term")
    g=$(LC_ALL=C timed grep -r -F -i -c "$term" "$data")
    clis+=("$c") greps+=("$g") ratios+=("$(echo "$c / $g" | bc -l)")
  done
  hits=$("$cli" --daten "$data" search --anzahl "$term")
  printf '%-10s %10.1f %10.1f %8.2f %10s\n' "$term" \
    "$(printf '%s\n' "${clis[@]}" | median | awk '{print $1*1000}')" \
    "$(printf '%s\n' "${greps[@]}" | median | awk '{print $1*1000}')" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$hits"
done
