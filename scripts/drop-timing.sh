#!/bin/bash
# By hand, not in CI: times the taking of a folder through the real window under Xvfb, as a user
# takes it with "包括子文件夹" ticked: from the key that accepts the folder in the "浏览" chooser
# until the plan is shown (the progress dialog "请稍候" has come and gone), beside `find FOLDER` and
# the bare Scintilla calls for the same plan (quillory_bench --barerender), all in this one run.
# (A drop takes the same way through collection and rendering; xdotool cannot drop.) Give it a
# folder of a million items, e.g. one left by `quillory_bench --scratch DIR` or made by hand; a
# small folder's plan shows before any dialog.
# Usage: scripts/drop-timing.sh FOLDER [build-dir] [runs]      (defaults: build, 3)
# DROP_WRAP="perf record -g -o drop.data --" runs the program under a profiler (word-split).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$(cd "${1:?usage: drop-timing.sh FOLDER [build-dir] [runs]}" && pwd)"
build="$(cd "${2:-$root/build}" && pwd)"
runs="${3:-3}"
program="$build/app/quillory"
bench="$build/bench/quillory_bench"
for f in "$program" "$bench"; do [ -x "$f" ] || { echo "drop-timing: build first ($f)" >&2; exit 1; }; done
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "drop-timing: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 1; }
done
scratch="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 50); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done
export XDG_DATA_HOME="$scratch/data" HOME="$scratch"
title="Quillory - by https://quillory.org"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
seen() { xdotool search --name "^$1\$" > /dev/null 2>&1; }
# The processor time a process has taken so far, in clock ticks.
cputicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Places in the window of 800 x 600 as it opens (as scripts/screenshots.sh has them).
subfoldersbox=(152 10)
browsebutton=(215 30)
chooser="请选择需要重命名的文件夹："

# The id of the window titled $1 once it is there (up to $2 seconds).
waitfor() {
    local id
    for _ in $(seq $(( $2 * 50 ))); do
        id="$(xdotool search --name "^$1\$" 2> /dev/null | tail -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.02
    done
    echo "drop-timing: no window \"$1\" after $2 s" >&2
    return 1
}

# One drop: seconds from the accepting key until the plan is shown.
drop() {
    # shellcheck disable=SC2086
    ${DROP_WRAP:-} "$program" > /dev/null 2>&1 &
    local pid=$! start shown=0 win box
    pids+=("$pid")
    win="$(waitfor "$title" 30)"
    sleep 1
    xdotool mousemove --window "$win" "${subfoldersbox[@]}" click 1
    sleep 0.3
    xdotool mousemove --window "$win" "${browsebutton[@]}" click 1
    box="$(waitfor "$chooser" 10)"
    sleep 0.5
    xdotool type --window "$box" --delay 10 "$folder"
    sleep 0.3
    # Keys go through the X test extension to the focused chooser: a key sent to a window that
    # closes between press and release (XSendEvent) would stay down and repeat into the plan.
    xdotool windowfocus --sync "$box"
    start="$(now)"
    xdotool key Return
    # The first key may only open the folder in the chooser; then the second one takes it.
    sleep 0.3
    if seen "$chooser"; then
        start="$(now)"
        xdotool key Return
    fi
    # The dialog shows after half a second of work: the command has begun. The plan is shown when
    # the program has gone idle: its processor time has stayed the same for two seconds; the time
    # taken is until its last change.
    for _ in $(seq 1500); do seen "请稍候" && { shown=1; break; }; sleep 0.02; done
    [ "$shown" = 1 ] || { echo "drop-timing: no progress dialog: is the folder large enough?" >&2; exit 1; }
    local proc="$pid" last ticks busy
    [ -z "${DROP_WRAP:-}" ] || proc="$(pgrep -n -f "^$program")"
    last="$(cputicks "$proc")"
    busy="$(now)"
    while [ "$(calc "($(now) - $busy < 2)")" = 1 ]; do
        sleep 0.02
        ticks="$(cputicks "$proc")"
        [ "$ticks" = "$last" ] || { last="$ticks"; busy="$(now)"; }
    done
    calc "$busy - $start"
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
}

find "$folder" > /dev/null  # warm the caches for every side alike
echo "folder: $folder ($(find "$folder" | wc -l) items), load: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$runs"); do
    s="$(now)"; find "$folder" > /dev/null; f="$(calc "$(now) - $s")"
    b="$("$bench" --barerender "$folder" 2> /dev/null | tail -1)"
    d="$(drop)"
    printf 'run %d: drop %.2f s | find %.2f s + bare render %.2f s = %.2f s | ratio %.2f (target <= 1.30)\n' \
        "$r" "$d" "$f" "$b" "$(calc "$f + $b")" "$(calc "$d / ($f + $b)")"
done
