#!/bin/bash
# Builds our code with AddressSanitizer and UBSan (leak checks on) and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" "$root/build-asan" -DQUILLORY_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_WERROR=ON
cd "$root/build-asan"
# Leaks are reported for our own code; the libraries underneath (Qt, fonts, glib) keep caches
# for the life of the process, which the suppressions name.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 900
