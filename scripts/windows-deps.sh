#!/bin/bash
# Cross-builds the Windows program's libraries once into the cache: GoogleTest (with gmock) and
# PCRE2 (8- and 16-bit, static, JIT), from Debian's source packages, each checked against the
# checksums in scripts/windows-deps.sha256. Prints the install prefix (include/, lib/,
# lib/pkgconfig/, lib/cmake/, and licences/ with PCRE2's licence, which the release ships). The cache folder is keyed on the compiler, the package versions and
# this script with the toolchain file, so a change of any of them builds afresh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
toolchain="$root/cmake/mingw-w64.cmake"
gtest="googletest=1.12.1-0.2"
pcre2="pcre2=10.42-1"

compiler="$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)"
if [ -z "$compiler" ]; then
    echo "windows-deps: x86_64-w64-mingw32-g++-posix is missing (apt-get install g++-mingw-w64-x86-64-posix)" >&2
    exit 1
fi
key="$( { "$compiler" --version | head -n 1; echo "$gtest $pcre2"; cat "$0" "$toolchain" "$here/windows-deps.sha256"; } | sha256sum | cut -c1-16)"
cache="${QUILLORY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillory}"
prefix="$cache/windows-deps-$key"
mkdir -p "$cache"

exec 9>"$cache/windows-deps.lock"
flock 9
if [ -f "$prefix/done" ]; then
    echo "$prefix"
    exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quillory-windeps.XXXXXX")"
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"

# The original tarballs are what the checksums pin; Debian's own changes are build-system tweaks
# for Debian's packaging, which a static cross build does not need.
bash "$here/apt-source.sh" "$gtest" "$work/src"
bash "$here/apt-source.sh" "$pcre2" "$work/src"
(cd "$work/src" && sha256sum --quiet -c "$here/windows-deps.sha256") >&2 || {
    echo "windows-deps: checksum mismatch (see above)" >&2
    exit 1
}

jobs="$(nproc)"
build() {  # name source-folder cmake-arguments...
    local name="$1" src="$2"
    shift 2
    echo "windows-deps: building $name" >&2
    cmake -S "$src" -B "$work/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" > "$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" -j"$jobs" >> "$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >> "$work/$name.log" 2>&1 || {
        tail -n 40 "$work/$name.log" >&2
        echo "windows-deps: building $name failed" >&2
        exit 1
    }
}

tar -xf "$work/src"/googletest_*.orig.tar.gz -C "$work"
build googletest "$(dirname "$(ls -d "$work"/*/googletest | head -n 1)")" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF

tar -xf "$work/src"/pcre2_*.orig.tar.* -C "$work"
build pcre2 "$(ls -d "$work"/pcre2-*/ | head -n 1)" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=ON \
    -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF \
    -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF -DPCRE2_SUPPORT_LIBREADLINE=OFF

# A static PCRE2 must be compiled against with PCRE2_STATIC, or the headers ask for DLL imports
# (__imp_ symbols): every user through pkg-config gets it.
for pc in "$prefix"/lib/pkgconfig/libpcre2-*.pc; do
    sed -i -E 's/^(Cflags:.*)$/\1 -DPCRE2_STATIC/' "$pc"
done
rm -rf "$prefix/share" "$prefix/man"
# PCRE2 is linked into quillory.exe: its licence goes out with every copy of the program.
mkdir -p "$prefix/licences"
cp "$(ls -d "$work"/pcre2-*/ | head -n 1)/LICENCE" "$prefix/licences/pcre2.txt"
touch "$prefix/done"
echo "$prefix"
