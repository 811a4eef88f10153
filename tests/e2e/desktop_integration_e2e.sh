#!/usr/bin/env bash
# End-to-end check of the file-manager integration on a Linux desktop: the installed
# program on a private X display, with private desktop folders holding the package's menu
# entry and a file manager that opens folders. Switching the integration on and off through
# the options window leaves the package's entry, the user's own files and the program that
# opens folders as they were; every file written validates; a folder chosen through the
# folder dialog stays offered for saving; without a file manager nothing of ours opens folders.
set -euo pipefail

bin=${SORVINEX_BIN:?path of the program}
here=$(cd "$(dirname "$0")" && pwd)
packaging="$here/../../packaging"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
for tool in xdg-mime gio desktop-file-validate update-desktop-database update-mime-database; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done

source "$here/sandbox.sh"
sys="$work/sys"
share="$XDG_DATA_HOME"
export XDG_DATA_DIRS="$sys" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/sysconfig"
unset XDG_CURRENT_DESKTOP XDG_MENU_PREFIX

# The installed program, found by the package's entry through PATH.
mkdir -p "$work/prog" "$work/bin" "$APPDATA/Sorvinex" "$work/Urlaub"
cp "$bin" "$work/prog/sorvinex"
: >"$work/prog/setup.flag"
ln -s "$work/prog/sorvinex" "$work/bin/sorvinex"
export PATH="$work/bin:$PATH"
sandbox_options "$APPDATA/Sorvinex" "RegistryEntry=0"

# The system as the package and the package manager's triggers leave it.
mkdir -p "$sys/applications" "$sys/mime/packages"
cp "$packaging/sorvinex.desktop" "$sys/applications/sorvinex.desktop"
cp "$packaging/sorvinex-mime.xml" "$sys/mime/packages/sorvinex.xml"
printf '[Desktop Entry]\nType=Application\nName=Dateimanager\nExec=true %%U\nMimeType=inode/directory;\n' \
  >"$sys/applications/dateimanager.desktop"
update-mime-database "$sys/mime" >/dev/null 2>&1
update-desktop-database "$sys/applications"
package_files() { sha256sum "$sys/applications/sorvinex.desktop" "$sys/mime/packages/sorvinex.xml"; }
package_before=$(package_files)
[ "$(xdg-mime query default inode/directory)" = dateimanager.desktop ] ||
  fail "setup: folders open with $(xdg-mime query default inode/directory)"

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }
wait_window() {  # name regex
  local w=""
  for _ in $(seq 1 300); do
    w=$(find_window "$1")
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.5; }
# Places in the options window (its controls have fixed places).
switch_xy=(43 528)
save_xy=(535 682)
close_xy=(715 682)
data_folder_xy=(764 627)

start_program() {
  "$work/prog/sorvinex" >"$work/program.log" 2>&1 &
  program=$!
  pids+=("$program")
  main=$(wait_window '^Sorvinex 1\.7\.5$')
  [ -n "$main" ] || fail "main window did not appear: $(cat "$work/program.log")"
}
open_options() {
  click "$main" 20 8  # the menu "Programm"
  xdotool key p       # "Optionen"
  options=$(wait_window '^Programm-Optionen$')
  [ -n "$options" ] || fail "options window did not open"
}
ours() { find "$share" -type f -name '*.desktop' ! -path '*/applications/sorvinex.desktop' | sort; }

# 1. Switched on: the folder entries, each valid; the package's entry is not hidden.
start_program
open_options
click "$options" "${switch_xy[@]}"
click "$options" "${save_xy[@]}"
sleep 1
[ -f "$share/applications/sorvinex-einlesen.desktop" ] || fail "no folder entry written"
[ -x "$share/kio/servicemenus/sorvinex-einlesen.desktop" ] || fail "no KDE service menu written"
[ ! -e "$share/applications/sorvinex.desktop" ] || fail "a per-user sorvinex.desktop hides the package's"
[ ! -e "$share/applications/sorvinex-sicherung.desktop" ] || fail "the package's backup handler was repeated"
[ "$(package_files)" = "$package_before" ] || fail "the package's files changed"
for f in $(ours); do
  desktop-file-validate "$f" || fail "$f does not validate"
done
backups=$(gio mime application/x-sorvinex-backup)
grep -q '^	sorvinex.desktop$' <<<"$backups" ||
  fail "the package's entry no longer opens backup files: $backups"
echo "ok: switched on, package's entry visible and untouched, $(ours | wc -l) valid files"

# 2. The folder entry only joins "open with": folders still open with the file manager.
[ "$(xdg-mime query default inode/directory)" = dateimanager.desktop ] ||
  fail "xdg-mime: folders now open with $(xdg-mime query default inode/directory)"
folders=$(gio mime inode/directory)
grep -q 'Default application for .inode/directory.: dateimanager.desktop' <<<"$folders" ||
  fail "GLib: $folders"
grep -q '^	sorvinex-einlesen.desktop$' <<<"$folders" || fail "not offered for folders: $folders"
echo "ok: offered for folders, folders still open with the file manager"

# 3. A folder chosen with the folder button stays offered for saving: the window loses
#    the focus to the folder dialog and gets it back.
mkdir -p "$work/andere Daten"
click "$options" "${data_folder_xy[@]}"
chooser=$(wait_window '^Wählen Sie das Verzeichnis, in dem die Archiv-Dateien gespeichert werden sollen$')
[ -n "$chooser" ] || fail "no folder dialog"
xdotool mousemove --window "$chooser" 20 20
xdotool type --delay 20 "$work/andere Daten"
xdotool key Return
for _ in $(seq 1 100); do
  [ -z "$(find_window '^Wählen Sie das Verzeichnis')" ] && break
  sleep 0.1
done
sleep 1
click "$options" "${close_xy[@]}"
question=$(wait_window '^Änderungen nicht gespeichert$')
[ -n "$question" ] || fail "closing after choosing a folder asked nothing"
xdotool mousemove --window "$question" 20 20
xdotool key Return  # "Ja"
sleep 1
grep -q "^DataPath=$work/andere Daten" "$APPDATA/Sorvinex/options.ini" ||
  fail "the chosen folder was not saved: $(grep DataPath "$APPDATA/Sorvinex/options.ini")"
echo "ok: a chosen folder survives the folder dialog and closing asks"

# 4. The entry opens the program on a folder, as "open with" does.
kill "$program"
wait "$program" 2>/dev/null || true
gio launch "$share/applications/sorvinex-einlesen.desktop" "$work/Urlaub" >/dev/null 2>&1 &
pids+=($!)
readin=$(wait_window '^Verzeichnisse einlesen$')
[ -n "$readin" ] || fail "the folder entry did not start the read-in"
launched=$(xdotool getwindowpid "$readin")
pids+=("$launched")
kill "$launched"
timeout 20 tail --pid="$launched" -f /dev/null || fail "the launched program did not end"
echo "ok: the folder entry starts the read-in"

# 5. Switched off beside the user's own entry: only our files go.
own=$'[Desktop Entry]\nType=Application\nName=Sorvinex\nExec=sorvinex %f\nNoDisplay=true\n'
printf '%s' "$own" >"$share/applications/sorvinex.desktop"
start_program
open_options
click "$options" "${switch_xy[@]}"
click "$options" "${save_xy[@]}"
sleep 1
[ "$(cat "$share/applications/sorvinex.desktop")" = "${own%$'\n'}" ] ||
  fail "the user's own sorvinex.desktop changed"
[ -z "$(ours)" ] || fail "left behind: $(ours)"
[ ! -e "$share/applications/mimeapps.list" ] || fail "our list of defaults left behind"
[ "$(package_files)" = "$package_before" ] || fail "the package's files changed"
[ "$(xdg-mime query default inode/directory)" = dateimanager.desktop ] || fail "folder default changed"
echo "ok: switched off, the user's own entry and the package's stay"

# 6. Without any file manager the folder entry would become what opens folders: none is
#    written, and the desktop's tools name no program for folders.
rm "$sys/applications/dateimanager.desktop"
update-desktop-database "$sys/applications"
mkdir -p "$work/home"
click "$options" "${switch_xy[@]}"
click "$options" "${save_xy[@]}"
sleep 1
[ ! -e "$share/applications/sorvinex-einlesen.desktop" ] ||
  fail "a folder entry was written although nothing else opens folders"
default=$(HOME="$work/home" xdg-mime query default inode/directory)
[ -z "$default" ] || fail "xdg-mime: folders open with $default"
folders=$(HOME="$work/home" gio mime inode/directory 2>&1 || true)
! grep -q sorvinex <<<"$folders" || fail "GLib: $folders"
echo "ok: without a file manager nothing of ours opens folders"
echo "6 passed, 0 failed"
