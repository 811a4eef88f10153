#!/usr/bin/env bash
# The Windows program under Wine, driven with keys and clicks on a private X display with a
# window manager (twm), in a Wine prefix of its own. The portable folder: the first start's
# notice, a folder of C: read in from the command line, a search with Enter and its result
# copied out, the browser, the backup from the menu, a second start refused, the restore of that
# backup from the command line. The installer: installed into Program Files with setup.flag, the
# program started in installed mode, the options window's file-manager switch writing the
# registry, the uninstaller removing the program and those registry keys and leaving the user's
# data. SORVINEX_E2E_SHOTS=folder keeps a screenshot of each step there.
set -euo pipefail
portable=${SORVINEX_PORTABLE:?the portable folder}
setup=${SORVINEX_SETUP:?the installer}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sandbox.sh"
for tool in twm xdotool xclip; do
  command -v "$tool" >/dev/null || fail "$tool missing"
done
# A failure also names the windows that were showing.
sandbox_fail=$(declare -f fail)
eval "${sandbox_fail/fail ()/sandbox_fail_ ()}"
fail() {
  echo "windows showing: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null |
    sort -u | tr '\n' '|')"
  sandbox_fail_ "$@"
}
shots=${SORVINEX_E2E_SHOTS:-}
shot() { [ -z "$shots" ] || import -window root "$shots/$1.png"; }

source "$here/../../scripts/wine-env.sh" "$work" "$portable"
# Only what the portable folder holds: no DLLs from the build's folders.
export WINEPATH=
stop_wine
sandbox_stop_wine() { stop_wine; sandbox_cleanup; }
trap sandbox_stop_wine EXIT
start_wine
c="$WINEPREFIX/drive_c"

start_twm
# Starts the Windows program PROGRAM (a C: path) with ARGS; its pid in $program.
start_program() {  # log name, program, args...
  local log=$1
  shift
  "$wine" "$@" >>"$work/out.$log.log" 2>&1 &
  program=$!
  pids+=("$program")
}
# Alt+F4 is the close box on Windows: the program ends without a question.
end_program() {  # main window
  point "$1" 400 300
  xdotool key alt+F4
  timeout 30 tail --pid="$program" -f /dev/null || fail "the program did not end"
}

cp -r "$portable" "$c/Sorvinex"
# The manual backup folder of a portable program: "backups" below its catalogue folder.
mkdir -p "$c/e2e/quelle/Strand" "$c/Sorvinex/data/backups"
printf 'Sand\r\n' >"$c/e2e/quelle/Strand/Muschel.jpg"
printf 'Text\r\n' >"$c/e2e/quelle/Liesmich.txt"

# 1. First start of the portable program with a folder on its command line: the notice that
#    options.ini is missing, the start screen, the main window, the read-in window for the folder.
start_program portable 'C:\Sorvinex\Sorvinex.exe' 'C:\e2e\quelle'
box=$(wait_window '^Datei nicht gefunden$' 60) || fail "no notice about the missing options.ini"
shot 01-options-notice
press_return "$box"
readin=$(wait_window '^Verzeichnisse einlesen$' 60) || fail "read-in window did not open"
point "$readin"
shot 02-read-in
xdotool key alt+s
box=$(wait_window '^Hinweis$' 30) || fail "no message after saving the catalogue"
press_return "$box"
catalogue="$c/Sorvinex/data/quelle.sorvx"
[ -f "$catalogue" ] || fail "no catalogue quelle.sorvx in the program's data folder"
drive=$(head -n 1 "$catalogue" | tr -d '\r')
[[ "$drive" == "[Drive] C: "* ]] || fail "drive line '$drive'"
# Names, sizes and times as the files have them, then the medium: the volume's serial, its
# file system and the folder below the drive's root.
utc() { date -u -r "$1" +%Y-%m-%dT%H:%M:%SZ; }
q="$c/e2e/quelle"
printf '%s\r\n[Root] C:\\e2e\\quelle\\\r\n\r\n[D] Liesmich.txt\r\n[I] 6 %s\r\n[V] Strand\r\n[I] - %s\r\n[D] %s\r\n[I] 6 %s\r\n' \
  "$drive" "$(utc "$q/Liesmich.txt")" "$(utc "$q/Strand")" 'Strand\Muschel.jpg' \
  "$(utc "$q/Strand/Muschel.jpg")" >"$work/expected.sorvx"
head -c "$(stat -c %s "$work/expected.sorvx")" "$catalogue" | cmp -s - "$work/expected.sorvx" ||
  fail "catalogue not as expected: $(cat -A "$catalogue")"
medium=$(tail -n 1 "$catalogue" | tr -d '\r')
[[ "$medium" =~ ^\[Medium\]\ id=[0-9A-F]{4}-[0-9A-F]{4}\ fs=[^\ ]+\ size=[0-9]+\ free=[0-9]+\ path=e2e/quelle\ files=2\ bytes=12\ read=[0-9T:Z-]+$ ]] ||
  fail "medium line '$medium'"
cp "$catalogue" "$work/expected.sorvx"
point "$readin"
xdotool key alt+l
gone '^Verzeichnisse einlesen$' 15 || fail "read-in window did not close"
main=$(wait_window '^Sorvinex 1\.7\.5 \(portable\)$' 30) || fail "no main window in portable mode"
echo "ok: a folder of C: read in from the command line"

# 2. Search: folders included, the term and Enter; the result copied out with Ctrl+A, Ctrl+C.
point "$main" 400 300
xdotool key alt+v alt+b
xdotool type --delay 30 "muschel"
xdotool key Return
expected="[\"${drive#\[Drive\] }\"] C:\\e2e\\quelle\\Strand\\Muschel.jpg"
expected=${expected% \"]*}
copied=
for _ in $(seq 50); do
  point "$main" 100 140
  xdotool click 1 key ctrl+a ctrl+c
  copied=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
  [[ "$copied" != *'C:\e2e\quelle\Strand\Muschel.jpg' ]] || break
  sleep 0.2
done
shot 03-search-results
[[ "$copied" == "[\"C:"*'"] C:\e2e\quelle\Strand\Muschel.jpg' ]] ||
  fail "search result '$copied'"
echo "ok: search with Enter finds the file"

# 3. Browser: Ctrl+B shows the catalogue's tree; Alt+L closes it.
point "$main" 400 300
xdotool key ctrl+b
browser=$(wait_window '^Archiv Browser$' 20) || fail "the browser did not open"
point "$browser" 150 17
xdotool click 1 key Home asterisk
sleep 0.5
shot 04-browser
point "$browser"
xdotool key alt+l
gone '^Archiv Browser$' 15 || fail "the browser did not close"
echo "ok: the browser shows the catalogue"

# 4. Backup from the menu (Ctrl+Shift+B), into the manual backup folder.
point "$main" 400 300
xdotool key ctrl+shift+b
box=$(wait_window '^Backup erfolgreich erstellt$' 30) || fail "no backup message"
shot 05-backup-done
press_return "$box"
backup=$(find "$c/Sorvinex" -name 'Sorvinex-Backup - *.svbak' | head -n 1)
[ -n "$backup" ] || fail "no backup file"
size=$(stat -c %s "$catalogue")
[ "$(stat -c %s "$backup")" -eq $((2 + 12 + 8 + size)) ] || fail "backup is not one entry"
tail -c "$size" "$backup" | cmp -s - "$catalogue" || fail "backup lacks the catalogue's bytes"
echo "ok: backup from the menu"

# 5. A second start is refused while the first runs.
check_second_start "$program" "$wine" 'C:\Sorvinex\Sorvinex.exe'
shot 06-second-start
echo "ok: a second start is refused"
end_program "$main"
echo "ok: the program ends"

# 6. Restore of that backup from the command line, over a catalogue changed meanwhile.
printf 'alt\r\n' >"$catalogue"
windows_backup="C:\\${backup#"$c/"}"
windows_backup=${windows_backup//\//\\}
start_program restore 'C:\Sorvinex\Sorvinex.exe' "$windows_backup"
for title in '^Wiederherstellung$' '^Wiederherstellung starten$'; do
  box=$(wait_window "$title" 60) || fail "no question '$title'"
  shot "07-${title//[^a-z]/}"
  point "$box" 20 20
  xdotool key alt+j
  sleep 0.5
  [ -z "$(find_window "$title")" ] || press_return "$box"
done
box=$(wait_window '^Wiederherstellung abgeschlossen$' 30) || fail "no closing message"
press_return "$box"
cmp -s "$catalogue" "$work/expected.sorvx" || fail "restored catalogue differs"
main=$(wait_window '^Sorvinex 1\.7\.5 \(portable\)$' 30) || fail "no main window after restore"
end_program "$main"
echo "ok: restore from the command line"

# 7. The installer, silent: Program Files, setup.flag, the start-menu entry, the uninstaller.
# Wine's loader returns when the installer has ended.
timeout 120 "$wine" "$(winepath_of "$setup")" /S </dev/null >>"$work/out.setup.log" 2>&1 ||
  fail "the installer failed"
installed="$c/Program Files/Sorvinex"
for f in Sorvinex.exe sorvinex-cli.exe setup.flag Uninstall.exe Qt6Widgets.dll \
  platforms/qwindows.dll translations/qtbase_de.qm; do
  [ -f "$installed/$f" ] || fail "installer did not install $f"
done
find "$c/ProgramData" -name 'Sorvinex.lnk' | grep -q . || fail "no start-menu entry"
echo "ok: installed into Program Files"

# 8. Installed mode: options and catalogues in the user's folder; the options window's
#    file-manager switch (shown with administrator rights, which Wine gives) writes the registry.
start_program installed 'C:\Program Files\Sorvinex\Sorvinex.exe'
main=$(wait_window '^Sorvinex 1\.7\.5$' 60 '^Datei nicht gefunden$') ||
  fail "no main window in installed mode"
appdata=$(find "$c/users" -maxdepth 4 -path '*/AppData/Roaming/Sorvinex' -type d | head -n 1)
[ -n "$appdata" ] || fail "no Sorvinex folder in the user's application data"
point "$main" 400 300
xdotool key ctrl+o
options=$(wait_window '^Programm-Optionen$' 20) || fail "options window did not open"
point "$options" 43 528
xdotool click 1
sleep 0.5
shot 08-options-integration
point "$options"
xdotool key alt+e
sleep 2
"$wine" reg query 'HKCR\Directory\shell\Sorvinex\command' </dev/null >"$work/reg.txt" 2>&1 ||
  fail "the switch wrote no folder entry: $(cat "$work/reg.txt")"
grep -q 'Sorvinex.exe' "$work/reg.txt" || fail "folder entry: $(cat "$work/reg.txt")"
point "$options"
xdotool key alt+l
gone '^Programm-Optionen$' 15 || fail "options window did not close"
end_program "$main"
echo "ok: installed mode, the file-manager entries in the registry"

# 9. The uninstaller: program, start-menu entry and the file-manager keys go, the user's data stays.
# The uninstaller runs a copy of itself from the temporary folder and returns at once.
"$wine" 'C:\Program Files\Sorvinex\Uninstall.exe' /S </dev/null >>"$work/out.setup.log" 2>&1
for _ in $(seq 300); do
  [ -e "$installed" ] || break
  sleep 0.2
done
[ ! -e "$installed/Sorvinex.exe" ] || fail "uninstaller left the program"
! find "$c/ProgramData" -name 'Sorvinex.lnk' | grep -q . || fail "uninstaller left the start-menu entry"
for key in 'HKCR\Directory\shell\Sorvinex' 'HKCR\Drive\shell\Sorvinex' 'HKCR\.svbak' \
  'HKCR\Sorvinex.Backup'; do
  ! "$wine" reg query "$key" </dev/null >/dev/null 2>&1 || fail "uninstaller left $key"
done
[ -d "$appdata" ] || fail "uninstaller removed the user's data"
echo "ok: uninstalled, the user's data kept"
