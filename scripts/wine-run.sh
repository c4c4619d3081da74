#!/bin/bash
# Runs one Windows program under Wine for CTest: wine-run.sh program.exe [arguments...]
# Sets the Wine prefix up once (under a lock), keeps one wineserver alive for later runs, bounds the
# run with a timeout, and fails a GoogleTest run whose closing summary is missing (a crash or a
# stack overflow under Wine can end the process with code 0 halfway through).
# Environment: WINEPREFIX (default: a per-user prefix under $TMPDIR), QUILLORY_WINE_TIMEOUT (seconds,
# default 600), QUILLORY_WINE_DPI (a display scale other than 96 DPI: the run goes to a prefix of its
# own beside WINEPREFIX, "$WINEPREFIX-dpi144" say, whose LogPixels says so).
set -uo pipefail
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/quillory-wine-$(id -u)}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
# No debugger dialog on a crash (it would wait for a click forever), and no Mono or Gecko installer
# when the prefix is made.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
limit="${QUILLORY_WINE_TIMEOUT:-600}"
dpi="${QUILLORY_WINE_DPI:-96}"
if [ "$dpi" != 96 ]; then
    export WINEPREFIX="$WINEPREFIX-dpi$dpi"
fi

# wineserver and the services that wineboot starts outlive this run; started from here they would
# inherit CTest's output pipe and CTest would wait for them forever. So they start with every
# inherited descriptor closed.
detached() {
    (
        for fd in /proc/$BASHPID/fd/*; do
            fd="${fd##*/}"
            if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null; fi
        done
        exec "$@" </dev/null >/dev/null 2>&1
    )
}

mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    # Exit code 2: a wineserver is already running for this prefix, and so is its boot.
    detached wineserver -p
    started=$?
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        detached timeout 300 wineboot -i || { echo "wine-run: wineboot -i failed for $WINEPREFIX" >&2; exit 1; }
        if [ "$dpi" != 96 ]; then
            # The scale of every screen, as Windows' display settings set it; read when the
            # wineserver starts, so it starts again.
            for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
                detached timeout 120 wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f ||
                    { echo "wine-run: LogPixels could not be set in $WINEPREFIX" >&2; exit 1; }
            done
            detached wineserver -k
            detached wineserver -w
            detached wineserver -p
            detached timeout 120 wineboot || true
        fi
    elif [ "$started" -eq 0 ]; then
        detached timeout 120 wineboot || true
    fi
) 9>"$WINEPREFIX.lock" || exit 1

gtestrun=0
for a in "$@"; do
    case "$a" in
    --gtest_list_tests*) gtestrun=0; break ;;
    --gtest_filter=*) gtestrun=1 ;;
    esac
done

if [ "$gtestrun" -eq 0 ]; then
    exec timeout --kill-after=10 "$limit" wine "$@"
fi

log="$(mktemp "${TMPDIR:-/tmp}/quillory-wine-run.XXXXXX")"
trap 'rm -f "$log"' EXIT
timeout --kill-after=10 "$limit" wine "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
    [ "$status" -eq 124 ] && echo "wine-run: timed out after $limit s" >&2
    exit "$status"
fi
if ! grep -qE '^\[  (PASSED|FAILED)  \] [0-9]+ tests?' "$log"; then
    echo "wine-run: the program ended (code 0) without GoogleTest's summary: it crashed or was cut short" >&2
    exit 1
fi
exit 0
