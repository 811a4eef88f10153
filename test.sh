#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the layer and format
# check, the full build, then core and platform again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the search worker's threads under ThreadSanitizer.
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
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
stage ctest
ctest --test-dir build --output-on-failure -j"$test_jobs" --timeout 300

stage asan build
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVINEX_BUILD_UI=OFF \
  -DSORVINEX_BUILD_BENCH=OFF -DSORVINEX_SANITIZE=address,undefined
cmake --build build-asan -j"$jobs"
stage asan tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$test_jobs" --timeout 300

# Only the tests with a second thread (the search worker, the search side by side), to keep
# this stage short.
stage tsan
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVINEX_BUILD_UI=OFF \
  -DSORVINEX_BUILD_BENCH=OFF -DSORVINEX_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target search_thread_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -R 'SearchWorker|OrderedSearch' --output-on-failure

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
