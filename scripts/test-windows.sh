#!/bin/bash
# Builds the Windows program's libraries and tests in build-windows/ (cross-compiled with mingw-w64)
# and runs the tests under Wine, in a Wine prefix made for this run and removed afterwards.
# Installs what is missing: the mingw-w64 compiler and Wine (about 1.1 GB).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"

# The last two: the tools of scripts/make-icon.sh (the .exe's icon from the SVG) and wrestool, which
# lists an .exe's resources.
packages=(g++-mingw-w64-x86-64-posix wine wine64 cmake make pkg-config dpkg-dev librsvg2-bin icoutils)
bash "$root/scripts/install-packages.sh" --no-recommends "${packages[@]}"

# Scintilla's sources (for its headers) come from the Linux set-up's fetch.
if [ "$(id -u)" -ne 0 ]; then
    scintilla="$(sudo -E bash "$root/scripts/fetch-scintilla.sh")"
else
    scintilla="$(bash "$root/scripts/fetch-scintilla.sh")"
fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DSCINTILLA_DIR="$scintilla" \
    > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"

# One throw-away prefix per run; its wineserver is stopped and the prefix removed at the end.
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/quillory-wine.XXXXXX")"
export WINEPREFIX
# The window's tests at 144 and 192 DPI run in prefixes of their own beside it (scripts/wine-run.sh).
cleanup() {
    for prefix in "$WINEPREFIX" "$WINEPREFIX"-dpi*; do
        [ -e "$prefix" ] || continue
        WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
        rm -rf "$prefix" "$prefix.lock"
    done
}
trap cleanup EXIT
# Every test program runs with the display: the first Wine process of the prefix starts its desktop,
# and a desktop started without a display leaves every later window uncreatable.
DISPLAY="$(bash "$root/scripts/wine-window.sh" --display)"
export DISPLAY
cd "$build"
ctest --output-on-failure -j2 --timeout 600
