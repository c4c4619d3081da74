#!/bin/bash
# Sets everything up, builds and starts Quillory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" "$root/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<MSG
quillory: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).
To run the window on a virtual X server and take a screenshot:
    xvfb-run -a -s "-screen 0 1280x800x24" $root/build/app/quillory &
    sleep 3; DISPLAY=:99 import -window root shot.png   # or: xvfb-run's display, see 'xvfb-run --help'
or simply:
    xvfb-run -a -s "-screen 0 1280x800x24" $root/build/app/quillory
MSG
    exit 2
fi
exec "$root/build/app/quillory"
