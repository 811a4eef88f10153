#!/usr/bin/env bash
# A stranger's backup opened the way a file manager's double-click opens it: the real
# program started with the file on its command line, both questions answered "Ja", in
# portable mode with the program folder as catalogue folder (the program, options.ini and
# the user's own files beside the catalogues), umask 022. Only catalogue names are
# written, never executable, with the rights of the replaced catalogue or of the backup
# file; every other file stays byte for byte; the completion message names every skipped
# entry (read from the window through the accessibility bus).
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
if [ -z "${SORVINEX_E2E_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session missing"; exit 77; }
  SORVINEX_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sandbox.sh"
command -v xdotool >/dev/null || fail "xdotool missing"
/usr/bin/python3 -c 'import dbus' 2>/dev/null || fail "python3-dbus missing"
umask 022
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=C.UTF-8

# One backup entry: name length (2 bytes), name, content length (8 bytes), content; all
# lengths little-endian.
le() {  # value, bytes
  local v=$1 i
  for ((i = 0; i < $2; i++)); do
    printf "\\$(printf %03o $((v & 255)))"
    v=$((v >> 8))
  done
}
entry() {  # name, content
  le "$(printf %s "$1" | wc -c)" 2
  printf %s "$1"
  le "$(printf %s "$2" | wc -c)" 8
  printf %s "$2"
}
script() {  # name: what an entry holds, a script that an execute bit would let run (no
  # line break at the end, which a command substitution would drop)
  printf '#!/bin/sh\necho %s >/dev/null' "$(printf %s "$1" | wc -c)"
}

prog=$work/prog
mkdir -p "$prog" "$work/down" "$work/before"
cp "$bin" "$prog/sorvinex"
printf '[Options]\r\nStartscreen=0\r\nDataPath=%s\r\n' "$prog" >"$prog/options.ini"
printf 'export PATH=$HOME/bin:$PATH\n' >"$prog/.profile"
printf '[History]\r\n0=Urlaub\r\n' >"$prog/history.ini"
printf 'alt, privat\r\n' >"$prog/Urlaub.sorvx"
printf 'alt, ausführbar\r\n' >"$prog/Übersicht.SORVX"
chmod 600 "$prog/Urlaub.sorvx"
chmod 755 "$prog/Übersicht.SORVX"
cp -a "$prog/." "$work/before/"

# Names restored here with their rights (replaced: the old file's without execute bits;
# new: the backup file's, 640), and the names skipped as the message shows them.
declare -A restored=(
  [Urlaub.sorvx]=600 [Übersicht.SORVX]=644 [C:evil.sorvx]=640 [CON.sorvx]=640
)
names=(Urlaub.sorvx Übersicht.SORVX .bashrc .profile x.desktop autorun.inf desktop.ini
  options.ini history.ini sorvinex Sorvinex.exe $'Zeile\nneu.sorvx' $'Tab\there.sorvx'
  $'\e]0;pwned\a.sorvx' $'caf\xe9.sorvx' C:evil.sorvx CON.sorvx 'trail.sorvx ' .sorvx)
shown=(.bashrc .profile x.desktop autorun.inf desktop.ini options.ini history.ini sorvinex
  Sorvinex.exe 'Zeile?neu.sorvx' 'Tab?here.sorvx' '?]0;pwned?.sorvx' 'caf?.sorvx'
  'trail.sorvx ' .sorvx)
backup=$work/down/Urlaub.svbak
for name in "${names[@]}"; do entry "$name" "$(script "$name")"; done >"$backup"
chmod 640 "$backup"

"$prog/sorvinex" "$backup" >"$work/out.restore.log" 2>&1 &
pids+=($!)
box=$(wait_window '^Wiederherstellung$' 30) || fail "no question before the restore"
press_return "$box"
box=$(wait_window '^Wiederherstellung starten$' 15) || fail "no 'Wiederherstellung starten'"
press_return "$box"
box=$(wait_window '^Wiederherstellung abgeschlossen$' 30) || fail "no completion message"
/usr/bin/python3 "$here/window_texts.py" 'Wiederherstellung abgeschlossen' 15 \
  'Nicht wiederhergestellt' >"$work/message" ||
  fail "the completion message's text could not be read"
grep -qF 'Die Dateien wurden erfolgreich wiederhergestellt.' "$work/message" ||
  fail "completion message: $(cat "$work/message")"
for s in "${shown[@]}"; do
  grep -qF "„$s“" "$work/message" || fail "the message does not name „$s“: $(cat "$work/message")"
done
for name in "${!restored[@]}"; do
  ! grep -qF "„$name“" "$work/message" || fail "the message names the restored $name"
done
press_return "$box"
echo "ok: the completion message names every entry it skipped"

# The folder: the files it held before, byte for byte with their rights, and the
# catalogues; nothing else.
for name in "${!restored[@]}"; do
  [ -f "$prog/$name" ] || fail "$name was not restored"
  script "$name" | cmp -s - "$prog/$name" || fail "$name does not hold its entry"
  mode=$(stat -c %a "$prog/$name")
  [ "$mode" = "${restored[$name]}" ] || fail "$name has rights $mode, not ${restored[$name]}"
done
while IFS= read -r -d '' file; do
  name=${file#"$prog/"}
  [ -z "${restored[$name]+set}" ] || continue
  # The standard catalogue folder, which every start in portable mode makes.
  [ "$name" != data ] || [ ! -d "$file" ] || continue
  [ -e "$work/before/$name" ] || fail "the restore wrote $(printf %q "$name")"
  cmp -s "$file" "$work/before/$name" || fail "the restore changed $name"
  [ "$(stat -c %a "$file")" = "$(stat -c %a "$work/before/$name")" ] ||
    fail "the restore changed the rights of $name"
done < <(find "$prog" -mindepth 1 -maxdepth 1 -print0)
for file in "$work/before"/* "$work/before"/.[!.]*; do
  [ -e "$prog/${file##*/}" ] || fail "${file##*/} is gone"
done
cmp -s "$prog/sorvinex" "$bin" || fail "the program file was changed"
echo "ok: only catalogue names written, none executable, every other file as it was"
echo "2 passed, 0 failed"
