#!/bin/bash
# Makes the Windows release in build-windows-release/: quillory.exe built as Release and stripped
# (its debug information in quillory.exe.debug beside it, not shipped), the portable zip
# quillory-VERSION-win64.zip and the per-user installer quillory-VERSION-win64-setup.exe.
# Installs what is missing: the mingw-w64 compiler and NSIS (makensis).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows-release"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
packages=(g++-mingw-w64-x86-64-posix cmake make pkg-config dpkg-dev nsis)
bash "$root/scripts/install-packages.sh" --no-recommends "${packages[@]}"

# Scintilla's sources, as the Linux set-up fetches them (root only while they are not cached yet).
cache="${QUILLORY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillory}"
if ! scintilla="$(QUILLORY_CACHE="$cache" bash "$root/scripts/fetch-scintilla.sh" --cached)"; then
    scintilla="$($sudo env QUILLORY_CACHE="$cache" bash "$root/scripts/fetch-scintilla.sh")"
fi
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DSCINTILLA_DIR="$scintilla" > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target release -j"$(nproc)"

cd "$build"
for f in app/quillory.exe app/quillory.exe.debug quillory-*-win64.zip quillory-*-win64-setup.exe; do
    printf '%10d  %s\n' "$(stat -c %s "$f")" "$build/$f"
done
