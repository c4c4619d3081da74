# The real window under Xvfb, driven by xdotool: sourced by the by-hand scripts that do so. It checks
# the tools, starts a display of its own and a scratch home (both gone when the script exits), and
# holds the waits, clicks and places those scripts share. Set before sourcing: me (the script's name
# for its messages), and tools and packages for what it needs besides Xvfb and xdotool.
for tool in Xvfb xdotool ${tools:-}; do
    command -v "$tool" > /dev/null || { echo "$me: $tool is missing (apt-get install xvfb xdotool ${packages:-})" >&2; exit 1; }
done
scratch="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: the first free number from 150 on.
for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 50); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done
export XDG_DATA_HOME="$scratch/data" HOME="$scratch"

title="Quillory - by https://quillory.invalid"
chooser="请选择需要重命名的文件夹："
# Places in the window of 800 x 600 as it opens.
subfoldersbox=(152 10)
browsebutton=(215 30)

now() { date +%s.%N; }
# Whether a window titled $1 is there.
seen() { xdotool search --name "^$1\$" > /dev/null 2>&1; }
# Waits up to $2 seconds for a window titled $1; prints its id.
waitfor() {
    local id
    for _ in $(seq $(( $2 * 50 ))); do
        id="$(xdotool search --name "^$1\$" 2> /dev/null | tail -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.02
    done
    echo "$me: no window \"$1\" after $2 s" >&2
    return 1
}
# Waits until no window is titled $1 any more.
waitgone() {
    while seen "$1"; do sleep 0.1; done
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

# Takes the folder $2 into the window $1 with "包括子文件夹" ticked, through "浏览" and its chooser, as a
# user does (xdotool cannot drop). Keys go through the X test extension to the focused chooser: a key
# sent to a window that closes between press and release would stay down and repeat into the plan.
# The first key may only open the folder in the chooser; then the second one takes it. taken is the
# time of the key that took it.
takefolder() {
    local box
    click "$1" "${subfoldersbox[@]}"
    click "$1" "${browsebutton[@]}"
    box="$(waitfor "$chooser" 10)"
    sleep 0.5
    xdotool type --window "$box" --delay 10 "$2"
    sleep 0.3
    xdotool windowfocus --sync "$box"
    taken="$(now)"
    xdotool key Return
    sleep 0.3
    if seen "$chooser"; then
        taken="$(now)"
        xdotool key Return
    fi
}
