#!/bin/bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 30 s) from the
# seed corpus in fuzz/corpus. Usage: scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
bash "$root/scripts/setup.sh" --deps-only
scintilla="$(bash "$root/scripts/fetch-scintilla.sh")"
build="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DSCINTILLA_DIR="$scintilla" > "$build.configure.log" 2>&1 || {
    cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"
failed=0
for target in "$build"/fuzz-*; do
    [ -x "$target" ] || continue
    name="$(basename "$target")"
    kind="${name#fuzz-}"
    corpus="$build/corpus-$kind"
    mkdir -p "$corpus"
    cp -n "$root/fuzz/corpus/$kind"-* "$corpus/" 2>/dev/null || true
    echo "fuzz: $name for ${seconds}s"
    if ! "$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$build/$name-" > "$build/$name.log" 2>&1; then
        echo "fuzz: $name FAILED"; tail -40 "$build/$name.log"; failed=1
    else
        grep -aE "stat::number_of_executed_units|Done" "$build/$name.log" | tail -2
    fi
done
exit "$failed"
