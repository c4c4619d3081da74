#!/bin/bash
# Takes the README's screenshots under Xvfb with the real program, driven by xdotool:
#   docs/screenshot.png        the window with a plan after a batch replace
#   docs/progress.png          the progress dialog during a large batch rename
#   docs/stopped.png           the summary after Stop was pressed in that dialog
# and checks the disk after the stop: the items before the stop are renamed, every other one is
# untouched, none is lost.
# Usage: scripts/screenshots.sh [build-dir] [items]    (defaults: build, 60000; the rename must last a few seconds)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
items="${2:-60000}"
program="$build/app/quillory"
[ -x "$program" ] || { echo "screenshots: build first (bash scripts/setup.sh)" >&2; exit 1; }
me=screenshots tools=import packages=imagemagick
# shellcheck source=scripts/xsession.sh
source "$root/scripts/xsession.sh"

# Clicks the button $2 pixels left of a box's right edge, on its row of buttons.
boxclick() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" $((WIDTH - $2)) $((HEIGHT - 23)) click 1
    sleep 0.3
}
typein() { click "$1" "$2" "$3"; xdotool type --delay 20 "$4"; }
# Places in the window of 800 x 600 as it opens.
findedit=(400 30)
withedit=(575 30)
replacebutton=(666 30)
renamebutton=(743 85)

# 1. The tour: some photos, opened with the program, "IMG_" replaced throughout the plan.
mkdir -p "$scratch/photos"
for i in 01 02 03 04 05 06 07 08 09 10 11 12; do : > "$scratch/photos/IMG_20260$((10#$i % 9 + 1))$i.JPG"; done
mkdir "$scratch/photos/Holiday" "$scratch/photos/Family"
"$program" "$scratch"/photos/* > "$scratch/tour.log" 2>&1 &
pids+=($!)
tour=$!
win="$(waitfor "$title" 20)"
sleep 1
typein "$win" "${findedit[@]}" "IMG_"
typein "$win" "${withedit[@]}" "holiday-"
click "$win" "${replacebutton[@]}"
sleep 1
import -window "$win" "$root/docs/screenshot.png"
kill "$tour"
waitgone "$title"

# 2. A large batch rename, stopped through the dialog's button.
mkdir -p "$scratch/many"
(cd "$scratch/many" && seq -f "f%07g" 1 "$items" | xargs touch)
# The folder is taken with "包括子文件夹" ticked, through "浏览" and its folder chooser.
"$program" > "$scratch/many.log" 2>&1 &
pids+=($!)
win="$(waitfor "$title" 20)"
sleep 1
takefolder "$win" "$scratch/many"
# Collection and rendering may show their own dialog; the plan is there once it is gone.
sleep 2
waitgone "请稍候"
typein "$win" "${findedit[@]}" "/f"
typein "$win" "${withedit[@]}" "/renamed-"
click "$win" "${replacebutton[@]}"
sleep 1
waitgone "请稍候"
click "$win" "${renamebutton[@]}"
box="$(waitfor "提示" 10)"
sleep 1
# Yes and No stand at the box's lower right; keys sent to a window without focus are not taken.
boxclick "$box" 137
dialog="$(waitfor "请稍候" 20)"
sleep 0.3
import -window root -crop 800x600+240+100 "$root/docs/progress.png"
# Stop: the dialog's one button, at its lower right.
eval "$(xdotool getwindowgeometry --shell "$dialog")" ||
    { echo "screenshots: the rename ended before Stop could be pressed; give more items" >&2; exit 1; }
xdotool mousemove --window "$dialog" $((WIDTH - 50)) $((HEIGHT - 22)) click 1
summary="$(waitfor "重命名结果" 60)"
sleep 0.5
import -window root -crop 800x600+240+100 "$root/docs/stopped.png"
boxclick "$summary" 52  # No: no refresh

# The disk: the first k items (in the plan's order, which here is the names' order) are renamed,
# the rest are where they were, and nothing is missing.
renamed="$(find "$scratch/many" -name 'renamed-*' | wc -l)"
left="$(find "$scratch/many" -name 'f*' | wc -l)"
echo "screenshots: $items items, stopped after $renamed renames; $left left untouched"
[ $((renamed + left)) -eq "$items" ] || { echo "screenshots: items lost" >&2; exit 1; }
[ "$renamed" -gt 0 ] && [ "$left" -gt 0 ] || { echo "screenshots: the stop did not come mid-run" >&2; exit 1; }
first="$(cd "$scratch/many" && ls | grep '^f' | sort | sed -n 1p)"
last="$(cd "$scratch/many" && ls | grep '^renamed-' | sort | tail -1)"
[ "$first" = "f$(printf %07d $((renamed + 1)))" ] && [ "$last" = "renamed-$(printf %07d "$renamed")" ] ||
    { echo "screenshots: the renamed items are not the first ones ($first, $last)" >&2; exit 1; }
echo "screenshots: the items before the stop are renamed, every later one untouched"
echo "screenshots: written docs/screenshot.png, docs/progress.png, docs/stopped.png"
