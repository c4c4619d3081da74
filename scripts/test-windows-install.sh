#!/bin/bash
# Checks the Windows release that scripts/release-windows.sh made: the zip's contents, then the
# installer under Wine in a throw-away prefix: an older version installed silently and upgraded,
# the files, shortcuts and registry keys, the program started as the folder menu and "Send to"
# start it, an upgrade while it runs, a silent uninstall that leaves nothing behind but "deletefiles".
# Usage: test-windows-install.sh [release build folder] [screenshot.png of the "Send to" start]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build-windows-release}" && pwd)"
shot="${2:-}"

packages=(wine wine64 nsis unzip xvfb xauth xdotool imagemagick fonts-noto-cjk)
bash "$root/scripts/install-packages.sh" --no-recommends "${packages[@]}"

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
check() {  # check description command...: one line per check, the run goes on after a failure
    local what="$1"
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="quillory-$version-win64"
zip="$build/$name.zip"
setup="$build/$name-setup.exe"
exe="$build/app/quillory.exe"
for f in "$zip" "$setup" "$exe" "$build/stage/quillory.exe"; do
    [ -f "$f" ] || { echo "test-windows-install: $f is missing: run scripts/release-windows.sh first" >&2; exit 1; }
done

# --- The program and the zip --------------------------------------------------------------------
headers="$(x86_64-w64-mingw32-objdump -h "$exe")"
check "quillory.exe carries no debug sections" bash -c '! grep -q " \.debug_" <<<"$1"' _ "$headers"
check "quillory.exe links to its debug file" grep -q "\.gnu_debuglink" <<<"$headers"
check "quillory.exe.debug holds the debug information" \
    bash -c 'x86_64-w64-mingw32-objdump -h "$1" | grep -q " \.debug_info"' _ "$exe.debug"
listing="$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')"
expected="README.txt licences/gcc-runtime-exception.txt licences/mingw-w64.txt licences/pcre2.txt licences/scintilla.txt quillory.exe "
check "the zip holds the program, README.txt and the licences (found: $listing)" test "$listing" = "$expected"
check "the zip's quillory.exe is the stripped build" cmp -s <(unzip -p "$zip" quillory.exe) "$exe"
check "README.txt has Windows line ends and says where deleted items go" \
    bash -c 'unzip -p "$1" README.txt | grep -q $'"'"'deletefiles.*\r$'"'"'' _ "$zip"
check "README.txt names this version and its installer" \
    bash -c 'unzip -p "$1" README.txt | grep -qF "Quillory $2 for Windows" && unzip -p "$1" README.txt | grep -qF "$3-setup.exe"' _ "$zip" "$version" "$name"
check "the licence of the GCC runtime holds its exception" \
    bash -c 'unzip -p "$1" licences/gcc-runtime-exception.txt | grep -q "GCC RUNTIME LIBRARY EXCEPTION"' _ "$zip"
for l in scintilla pcre2 mingw-w64; do
    check "licences/$l.txt is not empty" bash -c '[ "$(unzip -p "$1" "licences/$2.txt" | wc -c)" -gt 500 ]' _ "$zip" "$l"
done

# --- Wine: a prefix of its own, removed afterwards ----------------------------------------------
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillory-install.XXXXXX")"
export WINEPREFIX="$scratch/prefix"
export QUILLORY_WINE_TIMEOUT=120
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$scratch" "$WINEPREFIX.lock"
}
trap cleanup EXIT
DISPLAY="$(bash "$root/scripts/wine-window.sh" --display)"
export DISPLAY LANG=C.UTF-8
wine() { "$root/scripts/wine-run.sh" "$@"; }
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unixpath() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
regtext() {  # regtext key: the key and everything under it as .reg text (UTF-8), or nothing
    rm -f "$scratch/key.reg"
    wine reg export "$1" 'Z:'"$(tr / '\\' <<<"$scratch")"'\key.reg' /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16LE -t UTF-8 "$scratch/key.reg" | tr -d '\r\357\273\277'
}
regvalue() {  # regvalue key name: the value as reg export writes it ("" for the default value)
    regtext "$1" | awk -v k="[$1]" -v n="$2" '
        $0 == k { inside = 1; next } /^\[/ { inside = 0 }
        inside && index($0, (n == "" ? "@=" : "\"" n "\"=")) == 1 { print substr($0, index($0, "=") + 1) }'
}
for face in SimSun "宋体" Tahoma "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'Noto Sans CJK SC' /f >/dev/null 2>&1 || true
done

localappdata="$(winvar LOCALAPPDATA)"
instwin="$localappdata\\Programs\\Quillory"
inst="$(unixpath "$instwin")"
appdata="$(unixpath "$(winvar APPDATA)")"
startmenu="$appdata/Microsoft/Windows/Start Menu/Programs/Quillory.lnk"
sendto="$appdata/Microsoft/Windows/SendTo/Quillory.quillory-sendto"
uninstkey='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
folderkey='HKEY_CURRENT_USER\Software\Classes\Directory\shell\Quillory'
backgroundkey='HKEY_CURRENT_USER\Software\Classes\Directory\Background\shell\Quillory'
classes='HKEY_CURRENT_USER\Software\Classes'
dropkey="$classes\\CLSID\\{A18C3B76-502B-4CDF-B95F-7859B6912F04}"
handlerkey="$classes\\CLSID\\{F0593E14-B424-4C7B-BC10-FE2287CB1127}"
[ -n "$inst" ] || { echo "test-windows-install: Wine gave no LOCALAPPDATA" >&2; exit 1; }

# An older version first: the same program under an older version number.
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=0.0.1 -DSTAGE="$build/stage" -DOUTFILE="$scratch/old-setup.exe" \
    "$root/app/windows/quillory.nsi"
check "an older version installs silently" wine "$scratch/old-setup.exe" /S
check "the older version is registered" test "$(regvalue "$uninstkey" DisplayVersion)" = '"0.0.1"'

# Items the user deleted with the older version, in both places "deletefiles" may be.
mkdir -p "$inst/deletefiles" "$(unixpath "$localappdata")/quillory/deletefiles"
echo kept >"$inst/deletefiles/old photo.jpg"
echo kept >"$(unixpath "$localappdata")/quillory/deletefiles/old note.txt"

check "the installer runs silently over the older version" wine "$setup" /S
check "the program is installed" cmp -s "$inst/quillory.exe" "$exe"
for f in README.txt licences/scintilla.txt licences/pcre2.txt licences/gcc-runtime-exception.txt licences/mingw-w64.txt uninstall.exe; do
    check "$f is installed" test -s "$inst/$f"
done
check "the Start-menu shortcut is there" test -s "$startmenu"
check "the \"Send to\" entry is there" test -f "$sendto"
check "no \"Send to\" shortcut of older versions is left" test ! -e "$(dirname "$sendto")/Quillory.lnk"
check "the \"Send to\" entry's drop handler is installed" cmp -s "$inst/quillory-sendto.dll" "$build/app/quillory-sendto.dll"
# A shortcut holds its target's full path (as text in the link's location information).
target="$instwin\\quillory.exe"
for lnk in "$startmenu"; do
    check "$(basename "$(dirname "$lnk")")/Quillory.lnk points at the program" \
        bash -c '{ strings -a "$1"; strings -a -el "$1"; } | grep -qixF "$2"' _ "$lnk" "$target"
done

escaped="${target//\\/\\\\}"
check "Apps & features: the new version" test "$(regvalue "$uninstkey" DisplayVersion)" = "\"$version\""
check "Apps & features: its name" test "$(regvalue "$uninstkey" DisplayName)" = '"Quillory"'
check "Apps & features: its uninstaller" test "$(regvalue "$uninstkey" UninstallString)" = "\"\\\"${escaped%quillory.exe}uninstall.exe\\\"\""
check "Apps & features: its quiet uninstaller" test "$(regvalue "$uninstkey" QuietUninstallString)" = "\"\\\"${escaped%quillory.exe}uninstall.exe\\\" /S\""
check "Apps & features: one entry, upgraded in place" \
    test "$(regtext 'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall' | grep -c '^"DisplayName"="Quillory"')" = 1
check "Apps & features and README.txt name no web or mail address" \
    bash -c '! grep -qiE "https?://|@[a-z0-9-]+\." <<<"$(cat "$1/README.txt"; printf "%s" "$2")"' _ "$inst" "$(regtext "$uninstkey")"
check "the folder menu entry's label" test "$(regvalue "$folderkey" "")" = '"用 Quillory 重命名"'
check "the folder menu entry shows for one folder" test "$(regvalue "$folderkey" MultiSelectModel)" = '"Single"'
check "the folder menu entry's command" test "$(regvalue "$folderkey\\command" "")" = "\"\\\"$escaped\\\" \\\"%1\\\"\""
check "the folder background's label" test "$(regvalue "$backgroundkey" "")" = '"用 Quillory 重命名"'
check "the folder background's command" test "$(regvalue "$backgroundkey\\command" "")" = "\"\\\"$escaped\\\" \\\"%V\\\\.\\\"\""
# "Send to": the entry's type, its drop handler, and the program as the local server of its drop
# target. (Wine's COM and shell read classes from HKEY_LOCAL_MACHINE only, so the window tests
# carry a drop through these keys; here they are read back as written.)
check "the \"Send to\" entry's file type" test "$(regvalue "$classes\\.quillory-sendto" "")" = '"Quillory.SendTo"'
check "the \"Send to\" entry's type shows no extension" bash -c 'grep -q "^\"NeverShowExt\"=" <<<"$1"' _ "$(regtext "$classes\\Quillory.SendTo")"
check "the \"Send to\" entry's drop handler" \
    test "$(regvalue "$classes\\Quillory.SendTo\\shellex\\DropHandler" "")" = '"{F0593E14-B424-4C7B-BC10-FE2287CB1127}"'
check "the drop handler's DLL" test "$(regvalue "$handlerkey\\InProcServer32" "")" = "\"${escaped%quillory.exe}quillory-sendto.dll\""
check "the drop handler's threading model" test "$(regvalue "$handlerkey\\InProcServer32" ThreadingModel)" = '"Apartment"'
check "the program is the local server of its drop target" test "$(regvalue "$dropkey\\LocalServer32" "")" = "\"\\\"$escaped\\\"\""
check "wine reg query finds the folder command" bash -c '"$1" reg query "$2" /ve | grep -qF "$3"' _ "$root/scripts/wine-run.sh" "$folderkey\\command" "$target"

# The program as Explorer starts it: a folder from the folder menu, then two items from "Send to".
mkdir -p "$scratch/items/holiday photos" "$scratch/items/notes"
touch "$scratch/items/holiday photos/IMG_0001.jpg" "$scratch/items/holiday photos/IMG_0002.jpg" \
      "$scratch/items/notes/todo.txt" "$scratch/items/list.txt"
winitems="Z:$(tr / '\\' <<<"$scratch/items")"
startwindow() {  # startwindow arguments...: the program's window id once it shows
    "$root/scripts/wine-run.sh" "$inst/quillory.exe" "$@" >/dev/null 2>&1 &
    app=$!
    for _ in $(seq 100); do
        id="$(xdotool search --onlyvisible --name '^Quillory - by ' 2>/dev/null | head -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$app" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}
stopwindow() {  # closes the window as a user does (WM_CLOSE), ending the process if it stays
    wine taskkill /im quillory.exe >/dev/null 2>&1 || true
    for _ in $(seq 50); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$app" 2>/dev/null; then
        wine taskkill /f /im quillory.exe >/dev/null 2>&1 || true
        sleep 1
    fi
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
    for _ in $(seq 50); do
        [ -z "$(xdotool search --onlyvisible --name '^Quillory - by ' 2>/dev/null)" ] && return 0
        sleep 0.2
    done
}
if id="$(startwindow "$winitems\\holiday photos")"; then ok "the folder menu's command opens the window"; else fail "the folder menu's command opens the window"; fi
stopwindow
if id="$(startwindow "$winitems\\holiday photos" "$winitems\\list.txt")"; then
    ok "\"Send to\" with two items opens the window"
    if [ -n "$shot" ]; then
        sleep 2
        import -window "$id" "$shot" && echo "screenshot: $shot"
    fi
else
    fail "\"Send to\" with two items opens the window"
fi
stopwindow

# An upgrade while the program runs: Windows will not let its file be replaced, so the installer
# asks to close it first; silently it gives up, with nothing changed, and goes through once the
# program is closed.
echo "marker of the installed README" >>"$inst/README.txt"
if id="$(startwindow "$winitems\\notes")"; then
    check "the installer gives up while the program runs" bash -c '! wine "$1" /S' _ "$setup"
    check "the installer changed nothing while the program ran" \
        bash -c 'grep -q "marker of the installed README" "$1/README.txt" && cmp -s "$1/quillory.exe" "$2" && [ -s "$1/uninstall.exe" ]' \
        _ "$inst" "$exe"
else
    fail "the folder menu's command opens the window before an upgrade"
fi
stopwindow
check "the installer goes through once the program is closed" wine "$setup" /S
check "the upgrade replaced the installed files" bash -c '! grep -q "marker of the installed README" "$1/README.txt"' _ "$inst"

# A silent uninstall: the uninstaller hands over to a copy of itself and returns, so wait for it.
check "the uninstaller runs silently" wine "$inst/uninstall.exe" /S
for _ in $(seq 100); do
    [ ! -e "$inst/uninstall.exe" ] && [ -z "$(regtext "$uninstkey")" ] && break
    sleep 0.3
done
sleep 1
check "uninstalled: no Apps & features entry" test -z "$(regtext "$uninstkey")"
check "uninstalled: no folder menu entry" test -z "$(regtext "$folderkey")"
check "uninstalled: no folder background entry" test -z "$(regtext "$backgroundkey")"
check "uninstalled: no Start-menu shortcut" test ! -e "$startmenu"
check "uninstalled: no \"Send to\" entry" test ! -e "$sendto"
for key in "$classes\\.quillory-sendto" "$classes\\Quillory.SendTo" "$handlerkey" "$dropkey"; do
    check "uninstalled: no $key" test -z "$(regtext "$key")"
done
left="$(cd "$inst" && find . -mindepth 1 | sort | tr '\n' ' ')"
check "uninstalled: only \"deletefiles\" is left in the program's folder (found: $left)" \
    test "$left" = "./deletefiles ./deletefiles/old photo.jpg "
check "uninstalled: the deleted items of the program folder's \"deletefiles\" are kept" \
    grep -q kept "$inst/deletefiles/old photo.jpg"
check "uninstalled: the deleted items in %LOCALAPPDATA%\\quillory\\deletefiles are kept" \
    grep -q kept "$(unixpath "$localappdata")/quillory/deletefiles/old note.txt"

if [ "$failures" -gt 0 ]; then
    echo "test-windows-install: $failures check(s) failed" >&2
    exit 1
fi
echo "test-windows-install: every check passed"
