#!/bin/bash
# Sets everything up, builds and runs the whole test suite; ends with CTest's summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Warnings are errors in the project's own test builds.
bash "$root/scripts/setup.sh" "$root/build" -DQUILLORY_WERROR=ON
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
