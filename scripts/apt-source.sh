#!/bin/bash
# Downloads one Debian source package (name=version) into a folder through a private source list
# derived from the machine's own binary sources, leaving the system's apt configuration untouched.
# Usage: scripts/apt-source.sh name=version dest-folder
set -euo pipefail
wanted="$1"
dest="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/quillory-apt.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$dest"
list="$work/sources.list"
: > "$list"

# deb-src lines from the deb822 files and from the one-line sources.list.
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
    echo "apt-source: no apt sources found to derive a source list from" >&2
    exit 1
fi
# The pinned versions are those of Debian 12 (bookworm); a later release lists only newer ones. So a
# bookworm line is added beside the machine's own, on the machine's main archive mirror with its key
# (the caller's checksum decides what is accepted).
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
(cd "$dest" && apt-get "${opts[@]}" -qq source --download-only "$wanted" >&2)
