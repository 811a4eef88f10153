#!/usr/bin/env bash
# Builds the .deb and checks it as a user's machine would see it: its file list, lintian
# (no errors), the desktop entry and the AppStream data, then the unpacked program started
# under Xvfb runs in installed mode, opens its manual with F1 and refuses a second start
# through its bin/ link.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh lintian desktop-file-utils appstream xvfb xauth xdotool >/dev/null
deb=$(./scripts/package.sh)
echo "package: $deb"

fail() { echo "FAIL: $*"; exit 1; }
checks=0
ok() { echo "ok: $*"; checks=$((checks + 1)); }

# 1. The files a desktop installation needs, and nothing beside the program but the flag.
list=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#')
for f in /usr/lib/sorvinex/sorvinex /usr/lib/sorvinex/sorvinex-cli /usr/lib/sorvinex/setup.flag \
  /usr/bin/sorvinex /usr/bin/sorvinex-cli /usr/share/applications/sorvinex.desktop \
  /usr/share/icons/hicolor/48x48/apps/sorvinex.png /usr/share/icons/hicolor/128x128/apps/sorvinex.png \
  /usr/share/icons/hicolor/256x256/apps/sorvinex.png /usr/share/mime/packages/sorvinex.xml \
  /usr/share/metainfo/example.sorvinex.Sorvinex.metainfo.xml /usr/share/doc/sorvinex/copyright \
  /usr/share/doc/sorvinex/changelog.gz /usr/lib/sorvinex/help/Sorvinex.html; do
  grep -qx "$f" <<<"$list" || fail "$f missing from the package"
done
extra=$(grep '^/usr/lib/sorvinex/.' <<<"$list" | grep -vx -e /usr/lib/sorvinex/sorvinex \
  -e /usr/lib/sorvinex/sorvinex-cli -e /usr/lib/sorvinex/setup.flag \
  -e /usr/lib/sorvinex/help/ -e /usr/lib/sorvinex/help/Sorvinex.html || true)
[ -z "$extra" ] || fail "unexpected files beside the program: $extra"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"
dpkg-deb -f "$deb" Depends | grep -q 'qt6-translations-l10n' || fail "Depends lacks Qt's translations"
ok "file list and dependencies"

# 2. lintian: no errors (warnings are listed).
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
echo "$lintian_out" | sed 's/^/  lintian: /'
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi
ok "lintian without errors"

# 3. The shipped desktop entry and AppStream data validate.
root=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
dpkg -x "$deb" "$root/pkg"
desktop-file-validate "$root/pkg/usr/share/applications/sorvinex.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$root/pkg/usr/share/metainfo/example.sorvinex.Sorvinex.metainfo.xml" ||
  fail "AppStream data"
ok "desktop entry and AppStream data validate"

# 4. The unpacked program runs in installed mode and refuses a second start.
xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash tests/e2e/installed_e2e.sh "$root/pkg"
ok "installed mode, manual and single instance of the unpacked program"
echo "$checks passed, 0 failed"
