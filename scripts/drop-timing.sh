#!/bin/bash
# By hand, not in CI: times the taking of a folder through the real window under Xvfb, as a user
# takes it with "包括子文件夹" ticked: from the key that accepts the folder in the "浏览" chooser
# until the plan is shown (the program has gone idle after its progress dialog "请稍候"), beside
# `find FOLDER` and the bare Scintilla calls for the same plan (quillory_bench --barerender), all in
# this one run.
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
me=drop-timing
# shellcheck source=scripts/xsession.sh
source "$root/scripts/xsession.sh"

calc() { awk "BEGIN { print $1 }"; }
# The processor time a process has taken so far, in clock ticks.
cputicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# One drop: seconds from the accepting key until the plan is shown.
drop() {
    # shellcheck disable=SC2086
    ${DROP_WRAP:-} "$program" > /dev/null 2>&1 &
    local pid=$! shown=0 win
    pids+=("$pid")
    win="$(waitfor "$title" 30)"
    sleep 1
    takefolder "$win" "$folder"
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
    calc "$busy - $taken"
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
