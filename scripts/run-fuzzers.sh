#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded
# time, starting from its seed corpus in fuzz/corpus/<target>/ (the repository's corpus is
# only read; new inputs go to build-fuzz/corpus/). Prints executions and coverage per
# target; a finding is saved to build-fuzz/findings/<target>/ and fails the run.
#   SORVINEX_FUZZ_SECONDS  seconds per target (default 10)
#   SORVINEX_FUZZ_TARGETS  space-separated subset (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${SORVINEX_FUZZ_SECONDS:-10}"
cxx=""
for c in clang++-14 clang++; do
  command -v "$c" >/dev/null && { cxx="$c"; break; }
done
if [ -z "$cxx" ]; then
  scripts/install-deps.sh clang
  cxx=clang++
fi

cxx="$(command -v "$cxx")"
# A cache made with another compiler would be reset to the defaults, losing the options.
if [ -f build-fuzz/CMakeCache.txt ] &&
  ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" build-fuzz/CMakeCache.txt; then
  rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DSORVINEX_BUILD_UI=OFF -DSORVINEX_BUILD_TESTS=OFF -DSORVINEX_BUILD_BENCH=OFF \
  -DSORVINEX_BUILD_FUZZ=ON -DSORVINEX_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j"${SORVINEX_JOBS:-2}"

targets="${SORVINEX_FUZZ_TARGETS:-$(ls fuzz/corpus)}"
summary=()
failed=0
for t in $targets; do
  bin="build-fuzz/fuzz/$t"
  [ -x "$bin" ] || { echo "no fuzz target $t" >&2; failed=1; continue; }
  work="build-fuzz/corpus/$t"
  findings="build-fuzz/findings/$t/"
  mkdir -p "$work" "$findings"
  log="build-fuzz/fuzz-$t.log"
  status=ok
  if ! "$bin" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings" \
    "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    status=FINDING
    failed=1
    tail -n 40 "$log"
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  summary+=("$(printf '%-18s %-8s %10s execs  %s' "$t" "$status" "${execs:-?}" "${cov:-cov: ?}")")
done

echo "== fuzz targets, ${seconds} s each =="
printf '%s\n' "${summary[@]}"
exit "$failed"
