#!/bin/bash
# Fetches Scintilla 5 (with its Qt port) from Debian's source package scite into a cache
# folder outside the source tree, checks it against the committed checksum and unpacks it.
# Prints the unpacked scintilla folder. The system's apt configuration is left untouched
# (scripts/apt-source.sh downloads through a private source list).
# Usage: fetch-scintilla.sh [--cached]   (--cached: only look in the cache; fail when it is not there)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
version="5.3.3-1"
cache="${QUILLORY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillory}"
dest="$cache/scite-$version"
mkdir -p "$cache"

if [ -f "$dest/scintilla/include/Scintilla.h" ] && [ -f "$dest/scintilla/qt/ScintillaEditBase/ScintillaEditBase.cpp" ]; then
    echo "$dest/scintilla"
    exit 0
fi
if [ "${1:-}" = "--cached" ]; then exit 1; fi

work="$cache/apt"
rm -rf "$work"
bash "$here/apt-source.sh" "scite=$version" "$work/download"

tarball="$(ls "$work/download"/scite_*.orig.tar.* | head -n 1)"
expected="$(awk '{print $1}' "$here/scite.sha256")"
actual="$(sha256sum "$tarball" | awk '{print $1}')"
if [ "$expected" != "$actual" ]; then
    echo "fetch-scintilla: checksum mismatch for $(basename "$tarball"): expected $expected, got $actual" >&2
    exit 1
fi

rm -rf "$dest.tmp"
mkdir -p "$dest.tmp"
tar -xf "$tarball" -C "$dest.tmp"
# The tarball holds scintilla/, lexilla/ and scite/ side by side (possibly under one folder).
top="$(dirname "$(find "$dest.tmp" -maxdepth 3 -type f -path '*/scintilla/include/Scintilla.h' | head -n 1)")"
top="$(dirname "$(dirname "$top")")"
rm -rf "$dest"
mkdir -p "$dest"
mv "$top/scintilla" "$dest/scintilla"
rm -rf "$dest.tmp" "$work"
echo "$dest/scintilla"
