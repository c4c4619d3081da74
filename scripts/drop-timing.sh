#!/bin/bash
# By hand, not in CI: times a drop of a folder through the real window under Xvfb, from the
# window's first appearance (the drop is taken at once) until the plan is shown (the progress
# dialog "请稍候" has come and gone), beside `find FOLDER` and the bare Scintilla calls for the same
# plan (quillory_bench --barerender), all in this one run. Everything inside the folder is taken
# ("包括子文件夹" is ticked as the window opens). Give it a folder of a million items, e.g. one left
# by `quillory_bench --scratch DIR` or made by hand; a small folder's drop ends before any dialog.
# Usage: scripts/drop-timing.sh FOLDER [build-dir] [runs]      (defaults: build, 3)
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

# One drop: seconds from the window's appearance until the plan is shown.
drop() {
    "$program" "$folder" > /dev/null 2>&1 &
    local pid=$! start shown=0
    pids+=("$pid")
    until seen "$title"; do sleep 0.02; done
    start="$(now)"
    # The dialog shows after half a second of work and goes when the command has returned.
    for _ in $(seq 1500); do seen "请稍候" && { shown=1; break; }; sleep 0.02; done
    [ "$shown" = 1 ] || { echo "drop-timing: no progress dialog: is the folder large enough?" >&2; exit 1; }
    while seen "请稍候"; do sleep 0.02; done
    calc "$(now) - $start"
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
