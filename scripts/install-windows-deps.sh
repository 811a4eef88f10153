#!/usr/bin/env bash
# Installs what the Windows cross build and its test run under Wine need, when it is missing:
# MinGW-w64, Wine, GoogleTest's sources, the host's Qt tools (moc, rcc, uic), Qt's German
# translations and NSIS for the installer. Qt for MinGW itself comes from the toolchain folder
# beside the repository (see unpack-qt-mingw.sh).
set -euo pipefail
cd "$(dirname "$0")"
exec ./install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix wine64 wine googletest \
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n nsis xvfb xauth xdotool imagemagick
