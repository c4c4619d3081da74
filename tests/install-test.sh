#!/bin/bash
# Install checks on a built tree: "destdir" installs under a throw-away DESTDIR and validates the
# menu entry, the metainfo and the icon; "deb" makes the Debian package, reads it with dpkg-deb and
# installs it into a throw-away root, where the program starts, and removes it again.
# Usage: tests/install-test.sh BUILD-DIR destdir|deb
set -euo pipefail
build="$(cd "$1" && pwd)"
mode="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
id=org.quillory.quillory
fail() { echo "install-test: $*" >&2; exit 1; }

# The files every install holds below its prefix, and nothing else.
expected="./bin/quillory
./share/applications/$id.desktop
./share/icons/hicolor/scalable/apps/$id.svg
./share/metainfo/$id.metainfo.xml"

checktree() {  # $1: the prefix as installed
    local prefix="$1"
    [ -x "$prefix/bin/quillory" ] || fail "no program in $prefix/bin"
    [ "$(cd "$prefix" && find . -type f -o -type l | sort)" = "$expected" ] || {
        (cd "$prefix" && find . -type f -o -type l | sort) >&2; fail "installed files differ"; }
    desktop-file-validate "$prefix/share/applications/$id.desktop"
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" > "$scratch/appstream.log" ||
        { cat "$scratch/appstream.log" >&2; fail "metainfo does not validate"; }
    local entry="$prefix/share/applications/$id.desktop"
    grep -qx 'Exec=quillory %F' "$entry" || fail "Exec line"
    # The launcher's menu offers the way back from the last batch.
    grep -qx 'Exec=quillory --undo' "$entry" || fail "no undo action"
    grep -qx "Icon=$id" "$entry" || fail "Icon line"
    grep -q '^MimeType=.*inode/directory;' "$entry" || fail "folders are not offered"
    grep -q '^Categories=.*Utility;' "$entry" || fail "Categories"
    python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); assert d.documentElement.tagName == "svg"' \
        "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the icon is no SVG"
}

case "$mode" in
destdir)
    DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr > /dev/null
    checktree "$scratch/root/usr"
    echo "install-test: DESTDIR install valid"
    ;;
deb)
    (cd "$build" && cpack -G DEB -B "$scratch/pkg" > "$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
    deb="$(ls "$scratch"/pkg/quillory_*.deb)"
    dpkg-deb --info "$deb" > "$scratch/info"
    dpkg-deb --contents "$deb" > "$scratch/contents"
    cat "$scratch/info" "$scratch/contents"
    depends="$(sed -n 's/^ Depends: //p' "$scratch/info")"
    for need in libqt6widgets6 libqt6core5compat6 'libpcre' qt6-qpa-plugins libc6; do
        grep -q "$need" <<< "$depends" || fail "Depends lacks $need: $depends"
    done
    # Every package it depends on is one this system knows and has.
    for name in $(tr ',' '\n' <<< "$depends" | sed 's/(.*//; s/|.*//' | tr -d ' '); do
        dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q 'install ok installed' || fail "dependency $name is not installed here"
    done
    grep -q ' ./usr/bin/quillory$' "$scratch/contents" || fail "no /usr/bin/quillory in the package"
    # A throw-away root with an empty package database; its dependencies are this system's.
    root="$scratch/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    force=(--force-depends --force-script-chrootless)
    [ "$(id -u)" -eq 0 ] || force+=(--force-not-root)
    dpkg --root="$root" "${force[@]}" --log=/dev/null -i "$deb" > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i"; }
    dpkg --root="$root" -s quillory | grep -q '^Status: install ok installed' || fail "not installed"
    checktree "$root/usr"
    # The installed program starts with a folder given, and runs until it is stopped.
    mkdir -p "$scratch/given/a"
    rc=0
    HOME="$scratch" QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/quillory" "$scratch/given" > "$scratch/run.log" 2>&1 || rc=$?
    [ "$rc" -eq 124 ] || { cat "$scratch/run.log" >&2; fail "the installed program ended with $rc"; }
    dpkg --root="$root" "${force[@]}" --log=/dev/null -r quillory > /dev/null 2>&1 || fail "dpkg -r"
    [ ! -e "$root/usr/bin/quillory" ] || fail "the program is still there after removal"
    echo "install-test: package built, installed into a throw-away root, started, removed"
    ;;
*) fail "unknown mode $mode" ;;
esac
