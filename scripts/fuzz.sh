#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each one for a bounded time, starting from its seed corpus in
# fuzz/corpus/<target>/ (only read; new inputs go to build-fuzz/corpus/<target>/). Prints
# executions and coverage per target at the end. A finding is saved to
# build-fuzz/findings/<target>/ and fails the run; once mended, copy it into the seed
# corpus as a regression case.
#   scripts/fuzz.sh [seconds per target, default 10] [target ...]
# A longer local run of one target: scripts/fuzz.sh 3600 search_scan
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true

cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$cxx" ]; then
  ./scripts/install-deps.sh clang-14 libclang-rt-14-dev
  cxx=$(command -v clang++-14)
fi
# A cache made with another compiler would be reset to the defaults, losing the options.
if [ -f build-fuzz/CMakeCache.txt ] &&
  ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" build-fuzz/CMakeCache.txt; then
  rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
fi
# -O1 with line tables: OSS-Fuzz's choice, readable findings at a fraction of -O2 -g's build time.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_COMPILER="$cxx" -DSORVINEX_BUILD_FUZZ=ON -DSORVINEX_BUILD_UI=OFF \
  -DSORVINEX_BUILD_TESTS=OFF -DSORVINEX_BUILD_BENCH=OFF \
  -DSORVINEX_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j"${SORVINEX_JOBS:-$(nproc)}"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

summary=()
failed=0
for t in "${targets[@]}"; do
  bin=build-fuzz/fuzz/$t
  [ -x "$bin" ] || { echo "no fuzz target $t" >&2; exit 1; }
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  log=build-fuzz/$t.log
  status=ok
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$bin" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t/" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    status=FINDING
    failed=1
    tail -n 60 "$log" >&2
    echo "fuzz target $t: finding saved in build-fuzz/findings/$t/" >&2
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  summary+=("$(printf '%-18s %-8s %10s execs  %s' "$t" "$status" "${execs:-?}" "${cov:-cov: ?}")")
done

echo "== fuzz targets, ${seconds} s each =="
printf '%s\n' "${summary[@]}"
exit "$failed"
