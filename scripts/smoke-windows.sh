#!/bin/bash
# Starts quillory.exe under Wine on a virtual display and walks through one batch rename the way a
# user does it, with xdotool: tick "包括子文件夹", choose a scratch folder in the folder chooser
# (typed into its edit box), replace "old" with "new" throughout the plan, mark the line of
# "gone.txt" for deletion, press "批量重命名" and answer Yes, read the summary, close the window.
# Screenshots of each step go into the output folder; the disk is checked afterwards.
# Usage: smoke-windows.sh [build-windows folder] [output folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build-windows}" && pwd)"
out="$(mkdir -p "${2:-$build/smoke}" && cd "${2:-$build/smoke}" && pwd)"
exe="$build/app/quillory.exe"
[ -f "$exe" ] || { echo "smoke: $exe is missing: build it first (see README)" >&2; exit 1; }
for tool in xdotool import; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is missing (xvfb, xdotool, imagemagick)" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillory-smoke.XXXXXX")"
display=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The tree to rename: two files to be renamed, one to be deleted, one folder with a file inside.
mkdir -p "$scratch/photos/sub"
touch "$scratch/photos/old1.jpg" "$scratch/photos/old2.jpg" "$scratch/photos/gone.txt" "$scratch/photos/sub/old3.txt"
deletefiles="$build/app/deletefiles"
hadbin=0
[ -d "$deletefiles" ] && hadbin=1

# The display the window tests use: Wine's desktop takes the size of the display its wineserver
# met first, so every Wine window of this prefix goes there.
display="$("$root/scripts/wine-window.sh" --display)"
export DISPLAY="$display"

# Chinese glyphs: the Windows font names resolve to a CJK font in the prefix.
for face in SimSun "宋体" Tahoma "MS Shell Dlg" "MS Shell Dlg 2"; do
    "$root/scripts/wine-run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'Noto Sans CJK SC' /f >/dev/null 2>&1
done
export LANG=C.UTF-8

shot() { import -window root "$out/$1.png"; echo "smoke: screenshot $out/$1.png"; }
waitfor() {  # waitfor name-regex: the window id, once it is there
    for _ in $(seq 150); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "smoke: no window named $1" >&2
    return 1
}

"$root/scripts/wine-run.sh" "$exe" &
app=$!
main="$(waitfor '^Quillory - by ')"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
ox=$X
oy=$Y
click() { xdotool mousemove $((ox + $1)) $((oy + $2)) click 1; sleep 0.5; }
typein() { click "$1" "$2"; xdotool type --delay 20 "$3"; sleep 0.3; }
shot 1-started

# The left pane is 240 wide, the right pane starts at 247 (client coordinates at 800 x 600).
click 192 10                       # "包括子文件夹" check box
click 215 30                       # "浏览"
chooser="$(waitfor '文件夹|Folder')"
sleep 1
# In the chooser's tree: from Desktop down to "/", then tmp, the scratch folder and photos, each
# found by typing its name (Wine's chooser does not read a path typed into its edit box); then OK.
eval "$(xdotool getwindowgeometry --shell --prefix C "$chooser")"
xdotool mousemove $((CX + 200)) $((CY + 250)) click 1
sleep 0.5
xdotool key Home Down Right
sleep 1
for part in "${TMPDIR:-/tmp}" "$(basename "$scratch")" photos; do
    part="${part#/}"
    for step in ${part//\// }; do
        xdotool type --delay 50 "$step"
        sleep 0.5
        xdotool key Right
        sleep 1
    done
done
shot 2-chooser
xdotool mousemove $((CX + 195)) $((CY + 362)) click 1
sleep 4
shot 3-plan

typein 347 30 "old"                # find edit
typein 519 30 "new"                # replace-with edit
click 666 30                       # "替换"
typein 400 50 "gone"               # delete-pattern edit
click 645 50                       # "确认删除"
shot 4-edited
click 743 85                       # "批量重命名"
question="$(waitfor '^提示$')"
shot 5-question
xdotool key --window "$question" Return
summary="$(waitfor '^重命名结果$')"
sleep 0.5
shot 6-summary
xdotool key --window "$summary" Return
sleep 1
shot 7-after
xdotool key --window "$main" alt+F4
set +e
wait "$app"
code=$?
set -e
app=""

fail=0
check() {  # check message test-arguments...
    local message="$1"
    shift
    if test "$@"; then echo "smoke: ok   $message"; else echo "smoke: FAIL $message"; fail=1; fi
}
check "old1.jpg renamed to new1.jpg" -e "$scratch/photos/new1.jpg"
check "old2.jpg renamed to new2.jpg" -e "$scratch/photos/new2.jpg"
check "sub/old3.txt renamed to sub/new3.txt" -e "$scratch/photos/sub/new3.txt"
check "gone.txt moved into deletefiles beside quillory.exe" -e "$deletefiles/gone.txt"
check "gone.txt gone from the folder" ! -e "$scratch/photos/gone.txt"
echo "smoke: quillory.exe exited with code $code"
[ "$code" -eq 0 ] || fail=1
rm -f "$deletefiles/gone.txt"
[ "$hadbin" -eq 1 ] || rmdir "$deletefiles" 2>/dev/null || true
exit "$fail"
