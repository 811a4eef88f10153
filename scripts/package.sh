#!/usr/bin/env bash
# Builds the Debian package (installing what is missing) into build-package/ and prints
# its path. Compiler and linker flags are Debian's hardening defaults (dpkg-buildflags).
#   scripts/package.sh [-DSORVINEX_PACKAGE_MAINTAINER="Name <address>"] [other cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh >&2
./scripts/install-deps.sh dpkg-dev fakeroot file >&2
# SORVINEX_PACKAGE_BUILD: package an existing plain build instead (test.sh's, so that the
# tested program is the packaged one and is not compiled twice; its flags harden it too).
if [ -n "${SORVINEX_PACKAGE_BUILD:-}" ]; then
  build=$(cd "$SORVINEX_PACKAGE_BUILD" && pwd)
else
  build=$PWD/build-package
  eval "$(dpkg-buildflags --export=sh)"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DSORVINEX_BUILD_TESTS=OFF -DSORVINEX_BUILD_BENCH=OFF "$@" >&2
fi
cmake --build "$build" -j"$(nproc)" >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$build"/*.deb
