#!/usr/bin/env bash
# Writes the user manual from the program's real windows:
#   scripts/make-manual.sh MANUAL_SHOTS TEMPLATE OUTPUT.html [PICTURE-FOLDER]
# MANUAL_SHOTS is the built manual/manual_shots. The windows are drawn on a private X
# display (Xvfb) as a desktop shows them; without Xvfb (and without a display) on Qt's
# offscreen platform. Settings and catalogues are made up in a temporary folder.
set -euo pipefail
shots=${1:?manual_shots program}
shift
export LANG=C.UTF-8
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
if [ -n "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-xcb}" = xcb ]; then
  exec "$shots" "$@"
elif command -v xvfb-run >/dev/null && command -v xauth >/dev/null; then
  export QT_QPA_PLATFORM=xcb
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1600x1000x24" "$shots" "$@"
else
  export QT_QPA_PLATFORM=offscreen
  exec "$shots" "$@"
fi
