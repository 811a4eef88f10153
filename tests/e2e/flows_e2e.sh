#!/usr/bin/env bash
# The main flows of the real program driven as a user drives them, with keys and clicks on
# a private X display with a window manager (twm): a folder read in through the read-in
# window and the folder dialog, a search with Enter and its result copied out of the
# results, a double-click in the browser that opens the file with the desktop's opener
# (here a recording xdg-open), the backup from the menu, and options saved.
# SORVINEX_E2E_SHOTS=folder keeps a screenshot of each step there (ImageMagick's import).
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

source "$(dirname "$0")/sandbox.sh"
for tool in twm xdotool xclip; do
  command -v "$tool" >/dev/null || fail "$tool missing"
done

shots=${SORVINEX_E2E_SHOTS:-}
shot() {  # name
  [ -z "$shots" ] || import -window root "$shots/$1.png"
}

mkdir -p "$work/prog/data" "$work/backup" "$work/quelle/Strand" "$work/bin"
cp "$bin" "$work/prog/sorvinex"
{
  # Names only (SaveDetails=0): the catalogue is compared byte for byte below.
  printf '[Options]\r\nStartscreen=0\r\nSaveDetails=0\r\nDataPath=%s\r\n' "$work/prog/data"
  printf '[Backup]\r\nManualBackupPath=%s\r\n' "$work/backup"
} >"$work/prog/options.ini"
printf 'Sand\n' >"$work/quelle/Strand/Muschel.jpg"
printf 'Text\n' >"$work/quelle/Liesmich.txt"

# The desktop's opener, recording: xdg-mime names an application for every type, xdg-open
# writes down what it was asked to open.
printf '#!/bin/sh\necho recorder.desktop\n' >"$work/bin/xdg-mime"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-mime" "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" LANG=C.UTF-8
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

start_twm


"$work/prog/sorvinex" >"$work/out.log" 2>&1 &
program=$!
pids+=("$program")
main=$(wait_window '^Sorvinex 1\.7\.5' 30) || fail "main window did not appear"
point "$main" 400 300

# 1. Read-in: Alt+L, the folder typed into the folder dialog, Alt+S saves, Alt+L closes.
xdotool key alt+l
readin=$(wait_window '^Verzeichnisse einlesen$' 15) || fail "read-in window did not open"
point "$readin"
dialog=$(wait_window '^Wählen Sie das einzulesende Verzeichnis$' 15) || fail "no folder dialog"
point "$dialog"
xdotool type --delay 20 "$work/quelle"
shot 01-folder-typed
xdotool key Return
gone '^Wählen Sie das einzulesende Verzeichnis$' 15 || fail "folder dialog stayed"
point "$readin"
shot 02-read-in-listed
xdotool key alt+s
box=$(wait_window '^Hinweis$' 30) || fail "no message after saving the catalogue"
shot 03-read-in-saved
press_return "$box"
printf '[Drive] /: \r\n[Root] %s/\r\n\r\n[D] Liesmich.txt\r\n[V] Strand\r\n[D] %s\r\n' \
  "$work/quelle" 'Strand\Muschel.jpg' >"$work/expected.sorvx"
cmp -s "$work/prog/data/quelle.sorvx" "$work/expected.sorvx" ||
  fail "catalogue quelle.sorvx missing or not as expected"
point "$readin"
xdotool key alt+l
gone '^Verzeichnisse einlesen$' 15 || fail "read-in window did not close"
echo "ok: read in through the window"

# 2. Search: folders included (Alt+V), Alt+B to the search box, the term and Enter; the
#    result line copied out of the results with Ctrl+A, Ctrl+C.
point "$main" 400 300
xdotool key alt+v alt+b
xdotool type --delay 20 "muschel"
xdotool key Return
expected="[\"/:\"] $work/quelle/Strand/Muschel.jpg"
copied=
for _ in $(seq 50); do
  point "$main" 100 120
  xdotool click 1 key ctrl+a ctrl+c
  copied=$(xclip -o -selection clipboard 2>/dev/null || true)
  [ "$copied" != "$expected" ] || break
  sleep 0.2
done
shot 04-search-results
[ "$copied" = "$expected" ] || fail "search result '$copied', expected '$expected'"
echo "ok: search with Enter finds the file"

# 3. Browser: Ctrl+B, the tree opened with the keys, a double-click on the file's row (the
#    sixth: catalogue, drive, root, Liesmich.txt, Strand, Muschel.jpg; rows of 18 pixels
#    below the column header, which takes some 20).
point "$main" 400 300
xdotool key ctrl+b
browser=$(wait_window '^Archiv Browser$' 15) || fail "the browser did not open"
point "$browser" 150 $((17 + 22))
xdotool click 1 key Home asterisk
sleep 0.3
point "$browser" 150 $((17 + 22 + 5 * 18))
xdotool click --repeat 2 --delay 80 1
for _ in $(seq 50); do
  [ ! -s "$work/opened" ] || break
  sleep 0.1
done
shot 05-browser-opened
[ -s "$work/opened" ] || fail "the double-click opened nothing"
grep -qx "\(file://\)\?$work/quelle/Strand/Muschel.jpg" "$work/opened" ||
  fail "opened $(cat "$work/opened"), expected $work/quelle/Strand/Muschel.jpg"
point "$browser"
xdotool key alt+l
gone '^Archiv Browser$' 15 || fail "the browser did not close"
echo "ok: double-click in the browser opens the file"

# 4. Backup from the menu: Archive, up to its last entry, into the submenu, Sicherung.
point "$main" 400 300
before=$(date +%d.%m.%Y)
xdotool key alt+a
sleep 0.3
xdotool key Up Right
sleep 0.3
shot 06-backup-menu
xdotool key s
box=$(wait_window '^Backup erfolgreich erstellt$' 30) || fail "no backup message"
shot 07-backup-done
press_return "$box"
backups=("$work/backup"/Sorvinex-Backup*.svbak)
[ -f "${backups[0]}" ] || fail "no backup file in $work/backup"
# One entry: name length (2 bytes), "quelle.sorvx", size (8 bytes), the catalogue's bytes.
catalogue=$work/prog/data/quelle.sorvx
size=$(stat -c %s "$catalogue")
[ "$(stat -c %s "${backups[0]}")" -eq $((2 + 12 + 8 + size)) ] || fail "backup is not one entry"
[ "$(head -c 14 "${backups[0]}" | tail -c 12)" = quelle.sorvx ] || fail "backup lacks the name"
tail -c "$size" "${backups[0]}" | cmp -s - "$catalogue" || fail "backup lacks the catalogue's bytes"
echo "ok: backup from the menu"

# 5. Options: Ctrl+O, two settings changed with their keys, saved with Alt+E.
point "$main" 400 300
xdotool key ctrl+o
options=$(wait_window '^Programm-Optionen$' 15) || fail "options window did not open"
point "$options"
xdotool key alt+v alt+p
shot 08-options-changed
# On a loaded machine a key may come before the window takes keys again: pressed anew
# until the file changes (saving twice writes the same).
for _ in $(seq 5); do
  point "$options"
  xdotool key alt+e
  for _ in $(seq 20); do
    ini=$(tr -d '\r' <"$work/prog/options.ini")
    ! grep -qx SaveFolderSearch=0 <<<"$ini" || break 2
    sleep 0.1
  done
done
for line in SaveFolderSearch=0 StartCentered=0 "DataPath=$work/prog/data" \
  "ManualBackupPath=$work/backup"; do
  grep -qx "$line" <<<"$ini" || fail "options.ini lacks '$line':
$ini"
done
after=$(date +%d.%m.%Y)
grep -qxE "LastManualBackup=($before|$after) [0-2][0-9]:[0-5][0-9] Uhr" <<<"$ini" ||
  fail "options.ini lacks the day of the backup:
$ini"
echo "ok: options saved"

point "$options"
xdotool key alt+l
gone '^Programm-Optionen$' 15 || fail "options window did not close"
point "$main" 400 300
xdotool key alt+F4
box=$(wait_window '^Programm beenden$' 15) || fail "no question before ending"
press_return "$box"
timeout 20 tail --pid="$program" -f /dev/null || { shot 09-not-ended; fail "the program did not end"; }
echo "ok: the program ends"
