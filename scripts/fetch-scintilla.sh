#!/bin/bash
# Fetches Scintilla 5 (with its Qt port) from Debian's source package scite into a cache
# folder outside the source tree, checks it against the committed checksum and unpacks it.
# Prints the unpacked scintilla folder. The system's apt configuration is left untouched:
# a private source list, list folder and package cache are used.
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
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
list="$work/sources.list"
: > "$list"

# Derive deb-src lines from the machine's own binary sources (deb822 and one-line forms).
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { enabled = 1 }
        function flush() {
            if (types ~ /deb/ && uris != "") {
                n = split(uris, u, " "); m = split(suites, s, " ")
                opt = (signed != "") ? "[signed-by=" signed "] " : ""
                for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print "deb-src " opt u[i] " " s[j] " " comps
            }
            types = ""; uris = ""; suites = ""; comps = ""; signed = ""; enabled = 1
        }
        /^[[:space:]]*#/ { next }
        /^[[:space:]]*$/ { if (enabled) flush(); else { types = "" ; enabled = 1 }; next }
        /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0; next }
        /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0; next }
        /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0; next }
        /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0; next }
        /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0; next }
        /^Enabled:[[:space:]]*no/ { enabled = 0; next }
        END { if (enabled) flush() }
    ' "$f" >> "$list"
done
if [ -f /etc/apt/sources.list ]; then
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >> "$list" || true
fi
if ! [ -s "$list" ]; then
    echo "fetch-scintilla: no apt sources found to derive a source list from" >&2
    exit 1
fi
# The pinned version is in Debian 12 (bookworm); a later release lists only a newer scite. So a
# bookworm line is added beside the machine's own, on the machine's main archive mirror with its key
# (the checksum below decides what is accepted).
if ! grep -qE '^deb-src .* bookworm( |$)' "$list"; then
    main="$(awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) {
                       if ($i ~ /\/debian\/?$/ && $(i + 1) !~ /-/) { $(i + 1) = "bookworm"; print; exit }
                       next } }' "$list")"
    echo "${main:-deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main}" >> "$list"
fi

opts=(-o "Dir::Etc::sourcelist=$list" -o "Dir::Etc::sourceparts=-"
      -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
      -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" -qq update >&2
(cd "$work/download" && apt-get "${opts[@]}" -qq source --download-only "scite=$version" >&2)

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
