#!/bin/bash
# Makes app/quillory.ico, the Windows program's icon, from the Linux icon's SVG: one image for each
# size that Explorer, the taskbar and the title bar ask for at 100 % to 200 % display scale (16, 20,
# 24, 32, 40, 48, 64; 256 stored as PNG, as Windows expects its largest image). The .ico is
# committed, so the build needs none of this; run it again whenever the SVG changes.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils), which scripts/test-windows.sh installs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
svg="$root/app/desktop/org.quillory.quillory.svg"
out="${1:-$root/app/quillory.ico}"

for tool in rsvg-convert icotool; do
    command -v "$tool" > /dev/null ||
        { echo "make-icon: $tool is missing (bash scripts/test-windows.sh installs it, or apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
images=()
for size in 16 20 24 32 40 48 64; do
    rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$svg"
    images+=("$work/$size.png")
done
rsvg-convert -w 256 -h 256 -o "$work/256.png" "$svg"
icotool -c -o "$out" "${images[@]}" --raw="$work/256.png"
icotool -l "$out"
