#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test, in these stages (each
# announced as "=== <seconds>s: <stage>"):
#   check-tree   layers include only downwards, the README map and the files agree, format
#   build        the full build (build/)
#   ctest        every ctest test of it: core, platform, windows offscreen, command line,
#                end-to-end scripts of the real program under Xvfb
#   asan build   core and platform with AddressSanitizer and UndefinedBehaviorSanitizer
#   asan tests   their test programs in GoogleTest shards
#   tsan         the search worker's threads under ThreadSanitizer (build-tsan/)
#   package      the .deb of the tested build, checked (scripts/test-package.sh)
#   kill tests   writers killed at random points, with seeds and kill points
#   windows      the Windows program cross-built and tested under Wine
#   fuzz         a brief run of every fuzz target over its seed corpus
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
# Most tests wait on processes, windows and disks rather than compute: twice as many at a time.
test_jobs=$((2 * jobs))
# How long each stage took, so a slow stage shows in CI's log.
stage() { echo "=== ${SECONDS}s: $*"; }

# Layers include only downwards, and the tree is formatted.
stage check-tree
./scripts/check-tree.sh

stage build
# Without debug information (a quarter less compile time); the package is stripped anyway.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
cmake --build build -j"$jobs"
stage ctest
# An end-to-end script that failed runs once more (a real fault fails again): now and then
# a program could not connect to the script's private X display. Any other failed test
# fails the run.
if ! ctest --test-dir build --output-on-failure -j"$test_jobs" --timeout 300; then
  failed=build/Testing/Temporary/LastTestsFailed.log
  if [ ! -s "$failed" ] || grep -qv ':e2e_' "$failed"; then
    exit 1
  fi
  echo "end-to-end scripts failed, run once more: $(cut -d: -f2 "$failed" | tr '\n' ' ')"
  ctest --test-dir build --rerun-failed --output-on-failure --timeout 300
fi

stage asan build
# Line tables only (-g1): all the sanitizers' reports need, at a fraction of -g's build time.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVINEX_BUILD_UI=OFF \
  -DSORVINEX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSORVINEX_SANITIZE=address,undefined
cmake --build build-asan -j"$jobs"
stage asan tests
# Each test program in a few processes (GoogleTest shards) instead of one process per test:
# a sanitized program takes half a second to start, which made this stage several times longer.
# The ctest run above already runs every test in a process of its own.
sanitized_tests() {  # program [gtest filter]
  local program=$1 filter=${2:-*} shards=1 i
  [ "$program" != core_tests ] || shards=$test_jobs
  for ((i = 0; i < shards; i++)); do
    (cd build-asan/tests && GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      timeout 900 "./$program" --gtest_filter="$filter" >"../$program-$i.log" 2>&1 ||
      echo "$program shard $i failed" >>../failed.log) &
  done
}
rm -f build-asan/failed.log
sanitized_tests core_tests
sanitized_tests platform_tests
sanitized_tests cli_tests
sanitized_tests reliability_tests '-*KilledWrite*'
wait
if [ -f build-asan/failed.log ]; then
  for f in $(sed -n 's/^\(.*\) shard \([0-9]*\) failed$/\1-\2/p' build-asan/failed.log); do
    cat "build-asan/$f.log"
  done
  cat build-asan/failed.log
  exit 1
fi
grep -h '^\[  PASSED  \]' build-asan/*-[0-9]*.log

# Only the tests with a second thread (the search worker, the search side by side, the walk
# that lists ahead), to keep this stage short.
stage tsan
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVINEX_BUILD_UI=OFF \
  -DSORVINEX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSORVINEX_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target search_thread_tests walk_thread_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -R 'SearchWorker|OrderedSearch|FolderWalk|WalkDetails' \
  --output-on-failure

# The .deb package: file list, lintian, desktop and AppStream data, the unpacked program.
stage package
# Made from the build tested above.
SORVINEX_PACKAGE_BUILD=build ./scripts/test-package.sh

# Writers killed at random points: the seed, iterations and kill points of each writer.
stage kill tests
log=build/reliability-kill.log
if ! ./build/tests/reliability_tests --gtest_filter='*KilledWrite*' >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
grep -E '^\[ kill' "$log"

# Core and platform cross-built for Windows and run under Wine.
stage windows
./scripts/test-windows.sh

# A brief run of every fuzz target (clang, libFuzzer) over its seed corpus.
stage fuzz
./scripts/fuzz.sh 5
stage done
