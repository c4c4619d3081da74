#!/bin/bash
# Runs a Windows program that opens windows under Wine (scripts/wine-run.sh) on a virtual X display:
# wine-window.sh program.exe [arguments...]
# One Xvfb per user is started on the first run and kept for later runs, as the wineserver is.
# wine-window.sh --display prints that display (starting it when needed) and runs nothing.
# Environment: QUILLORY_DISPLAY, a display to use instead (e.g. ":0").
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The screen's size is part of the kept display's name: a display kept from a run that wanted a
# smaller screen is not taken for this one (the window's tests at 200 % need the whole of it).
screen=2560x1600x24
state="${TMPDIR:-/tmp}/quillory-xvfb-$(id -u)-$screen"

# A display is alive while its Xvfb runs and its socket is there.
alive() {
    local n="${1#:}" pid
    pid="$(cat "$state.pid" 2>/dev/null || true)"
    [ -n "$n" ] && [ -S "/tmp/.X11-unix/X$n" ] && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

if [ -n "${QUILLORY_DISPLAY:-}" ]; then
    export DISPLAY="$QUILLORY_DISPLAY"
else
    exec 8>"$state.lock"
    flock 8
    display="$(cat "$state.display" 2>/dev/null || true)"
    if ! alive "$display"; then
        # The first free display number from 90 on; Xvfb starts with every inherited descriptor
        # closed so that it never holds CTest's output pipe open.
        for n in $(seq 90 140); do
            [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
            (
                for fd in /proc/$BASHPID/fd/*; do
                    fd="${fd##*/}"
                    if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null; fi
                done
                exec setsid Xvfb ":$n" -screen 0 "$screen" -nolisten tcp </dev/null >/dev/null 2>&1
            ) &
            echo $! >"$state.pid"
            for _ in $(seq 50); do
                alive ":$n" && break
                sleep 0.1
            done
            if alive ":$n"; then
                display=":$n"
                echo "$display" >"$state.display"
                break
            fi
        done
    fi
    flock -u 8
    exec 8>&-
    if ! alive "$display"; then
        echo "wine-window: no X display could be started (is Xvfb installed?)" >&2
        exit 1
    fi
    export DISPLAY="$display"
fi
if [ "${1:-}" = "--display" ]; then
    echo "$DISPLAY"
    exit 0
fi
exec "$root/scripts/wine-run.sh" "$@"
