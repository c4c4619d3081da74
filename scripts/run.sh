#!/bin/bash
# Sets everything up, builds and starts Quillory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" "$root/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<MSG
quillory: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).
To run the window on a virtual X server:
    xvfb-run -a -s "-screen 0 1280x800x24" $root/build/app/quillory
To look at it as well, start a server of your own and take a screenshot:
    Xvfb :96 -screen 0 1280x800x24 & sleep 1
    DISPLAY=:96 $root/build/app/quillory & sleep 3
    DISPLAY=:96 import -window root shot.png
MSG
    exit 2
fi
exec "$root/build/app/quillory"
