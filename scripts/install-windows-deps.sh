#!/usr/bin/env bash
# Installs what the Windows cross build and its test run under Wine need, when it is missing.
set -euo pipefail
cd "$(dirname "$0")"
exec ./install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix wine64 wine googletest
