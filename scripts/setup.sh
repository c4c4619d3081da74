#!/bin/bash
# Installs what is missing (Debian 12 or 13), fetches Scintilla into the cache and builds Quillory.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
#        scripts/setup.sh --deps-only   (install and fetch, build nothing)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# Real package names present on both releases: dpkg-query never reports a virtual package as
# installed, so one here would make every run update and install again.
packages=(cmake make g++ pkg-config dpkg-dev
          qt6-base-dev qt6-5compat-dev libpcre2-dev libgtest-dev libgmock-dev
          fonts-noto-cjk xvfb xauth imagemagick clang libclang-rt-dev
          desktop-file-utils appstream python3 file
          fuse3 ntfs-3g exfat-fuse exfatprogs fusefat dosfstools attr acl
          mmv rename)
# The line before the last: the file systems and tools the tests of moves mount and read (NTFS,
# exFAT, FAT through FUSE; extended attributes and ACLs). The install checks validate with the
# second. The last: the renaming tools the benchmark times beside the program's own batch.
bash "$root/scripts/install-packages.sh" "${packages[@]}"

# Root is asked for only when Scintilla is not in the cache yet: apt fetches it.
cache="${QUILLORY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillory}"
if ! scintilla="$(QUILLORY_CACHE="$cache" bash "$root/scripts/fetch-scintilla.sh" --cached)"; then
    scintilla="$($sudo env QUILLORY_CACHE="$cache" bash "$root/scripts/fetch-scintilla.sh")"
fi

if [ "$build" = "--deps-only" ]; then exit 0; fi

cmake -S "$root" -B "$build" -DSCINTILLA_DIR="$scintilla" "$@" > "$build.configure.log" 2>&1 || {
    cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"
