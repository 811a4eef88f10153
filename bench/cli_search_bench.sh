#!/usr/bin/env bash
# sorvinex-cli search against `rg -j2 -F -i -c` (when ripgrep is installed) and
# `LC_ALL=C grep -r -F -i -c`, all as whole processes, on the ~10,000,000-line catalogues of
# search_bench (made by it when missing), output to a pipe (grep stops at its first hit when
# it writes to /dev/null). Terms as in search_bench: qzxj (no hit), konzert and reise
# (frequent), the folder option off and on (-v). The three run in turn; the table gives
# median times and the median of each run's ratios. Last, the peak memory of --anzahl.
#   bench/cli_search_bench.sh BUILD_DIR [DATA_FOLDER] [RUNS]
set -euo pipefail
build=${1:?build folder}
data=${2:-/tmp/sorvinex-search-bench}
runs=${3:-5}
cli="$build/src/program/sorvinex-cli"
[ -d "$data" ] || "$build/bench/search_bench" "$data" --runs 1 --only qzxj >/dev/null
cat "$data"/*.sorvx >/dev/null  # page cache warm
have_rg=0
if rg --version >/dev/null 2>&1; then have_rg=1; else echo "rg: not installed, left out"; fi

now() { date +%s.%N; }
timed() {  # command... ; prints seconds (no hit is no failure here)
  local t0 t1
  t0=$(now)
  { "$@" || true; } | cat >/dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ms() { printf '%s\n' "$@" | median | awk '{print $1*1000}'; }

printf '%-8s %-6s %8s %8s %8s %7s %8s %9s\n' term folder cli_ms rg_ms grep_ms cli/rg cli/grep hits
for term in qzxj konzert reise; do
  for folder in off on; do
    opt=()
    [ "$folder" = on ] && opt=(-v)
    clis=() rgs=() greps=() byRg=() byGrep=()
    for ((i = 0; i < runs; i++)); do
      c=$(timed "$cli" --daten "$data" search "${opt[@]}" "$term")
      g=$(LC_ALL=C timed grep -r -F -i -c "$term" "$data")
      clis+=("$c") greps+=("$g") byGrep+=("$(echo "$c / $g" | bc -l)")
      if [ $have_rg = 1 ]; then
        r=$(timed rg -j2 --no-config -F -i -c "$term" "$data")
        rgs+=("$r") byRg+=("$(echo "$c / $r" | bc -l)")
      fi
    done
    hits=$("$cli" --daten "$data" search --anzahl "${opt[@]}" "$term" || true)
    printf '%-8s %-6s %8.1f %8.1f %8.1f %7.2f %8.2f %9s\n' "$term" "$folder" \
      "$(ms "${clis[@]}")" "$(ms "${rgs[@]:-0}")" "$(ms "${greps[@]}")" \
      "$(printf '%s\n' "${byRg[@]:-0}" | median)" "$(printf '%s\n' "${byGrep[@]}" | median)" "$hits"
  done
done

# Peak memory of a count of ~1.2 M hits in one catalogue (the same lines as one file, made by
# search_bench --one-catalogue when missing): the count keeps no result lines.
[ -f "$data/one/complete" ] || "$build/bench/search_bench" "$data" --one-catalogue --runs 1 >/dev/null
for opt in --anzahl ""; do
  kb=$( { /usr/bin/time -f '%M' "$cli" --daten "$data/one" search -v $opt reise >/dev/null; } 2>&1 | tail -1)
  printf 'one catalogue, -v reise %-9s peak %6.1f MB\n' "${opt:-(lines)}" "$(echo "$kb / 1024" | bc -l)"
done
