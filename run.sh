#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts it; arguments are passed on.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target sorvinex
exec ./build/src/program/sorvinex "$@"
