#!/usr/bin/env bash
# Makes the Windows program's portable folder and its installer from a Windows build, then tries
# both under Wine with the real program on a private X display (tests/e2e/windows_e2e.sh).
#   scripts/package-windows.sh BUILD_DIR QT_PREFIX
# Outputs in BUILD_DIR: Sorvinex-VERSION-win64/ (the portable folder: the programs, Qt's and
# MinGW's DLLs, Qt's plugins, qt.conf and Qt's German translations) and
# Sorvinex-Setup-VERSION.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
qt=$(cd "$2" && pwd)
version=$(sed -n 's/^project(Sorvinex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
portable="$build/Sorvinex-$version-win64"

rm -rf "$portable"
mkdir -p "$portable/translations"
cp "$build/src/program/Sorvinex.exe" "$build/src/program/sorvinex-cli.exe" "$portable/"
x86_64-w64-mingw32-strip --strip-unneeded "$portable"/*.exe
"$qt/bin/deploy-qt-mingw.sh" "$portable" "$qt"
# Qt looks for its plugins and translations beside the program, not in the prefix it was built for.
cp packaging/windows/qt.conf "$portable/"
cp /usr/share/qt6/translations/qtbase_de.qm "$portable/translations/"
[ ! -f "$build/Sorvinex.chm" ] || cp "$build/Sorvinex.chm" "$portable/"
echo "portable folder: $portable ($(du -sh "$portable" | cut -f1), $(find "$portable" -type f | wc -l) files)"

setup="$build/Sorvinex-Setup-$version.exe"
makensis -V2 -DVERSION="$version" -DSOURCE="$portable" -DOUTFILE="$setup" \
  packaging/windows/installer.nsi
echo "installer: $setup ($(du -h "$setup" | cut -f1))"

SORVINEX_PORTABLE="$portable" SORVINEX_SETUP="$setup" bash tests/e2e/windows_e2e.sh
