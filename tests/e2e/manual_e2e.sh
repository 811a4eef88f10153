#!/usr/bin/env bash
# The user manual as the build makes it: scripts/make-manual.sh draws the real windows and
# writes one HTML page; every picture is there, is a PNG of a window's size, and every
# part of the page the help command leads to is there.
set -euo pipefail
shots=${SORVINEX_MANUAL_SHOTS:?path of manual_shots}
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

start=$SECONDS
bash "$src/scripts/make-manual.sh" "$shots" "$src/manual/Sorvinex.html.in" "$work/Sorvinex.html" \
  "$work/pictures" || fail "make-manual.sh failed"
echo "manual written in $((SECONDS - start)) s, $(wc -c <"$work/Sorvinex.html") bytes"
page=$work/Sorvinex.html

! grep -q '@picture:' "$page" || fail "a picture was not filled in"
grep -q '<html lang="de">' "$page" || fail "not a German page"
for part in einlesen archivliste suche browser aktualisieren kommentar umbenennen sicherung \
  optionen integration befehlszeile info; do
  grep -q "id=\"$part\"" "$page" || fail "part '$part' missing"
done

# Each embedded picture: a PNG (its signature) at least 150 x 60 pixels (from its header).
count=0
while read -r data; do
  count=$((count + 1))
  printf '%s' "$data" | base64 -d >"$work/picture.png" 2>/dev/null || fail "picture $count is no base64"
  [ "$(head -c 8 "$work/picture.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "picture $count is no PNG"
  read -r width height < <(od -An -tu1 -j16 -N8 "$work/picture.png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$width" -ge 150 ] && [ "$height" -ge 60 ] || fail "picture $count is ${width}x$height"
done < <(grep -o 'data:image/png;base64,[A-Za-z0-9+/=]*' "$page" | sed 's/^data:image\/png;base64,//')
[ "$count" -eq "$(grep -o '@picture:[a-z]*@' "$src/manual/Sorvinex.html.in" | wc -l)" ] ||
  fail "$count pictures for the template's placeholders"

# The windows named under the pictures are the program's own captions.
for caption in 'Verzeichnisse einlesen' 'Archiv Browser' 'Programm-Optionen' 'Datei umbenennen' \
  'Dateikommentar bearbeiten/einfügen' 'Programm Info'; do
  grep -q "<figcaption>Fenster „$caption“</figcaption>" "$page" || fail "no picture of '$caption'"
done
echo "ok: $count pictures, every part"
