#!/bin/bash
# Installs those of the named Debian packages that are not installed yet (through sudo unless run
# as root); when every one is there it installs nothing and asks for nothing.
# Usage: install-packages.sh [--no-recommends] package...
# Name real packages that exist on Debian 12 and 13: dpkg-query never reports a virtual package as
# installed, so one would make every run update and install again.
set -euo pipefail
options=()
if [ "${1:-}" = "--no-recommends" ]; then
    options+=(--no-install-recommends)
    shift
fi
missing=()
for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ "${#missing[@]}" -eq 0 ]; then exit 0; fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "$(basename "$0"): installing ${missing[*]}" >&2
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "${missing[@]}"
