#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a silent install (program,
# uninstaller, shortcuts, the uninstall entry read with `wine reg query`); the installed
# program serving on 127.0.0.1:38421; a reinstall while it runs, which stops it; a
# program that will not stop, which makes the installer give up and leave it; the
# silent uninstall; and a marker in the data folder that outlives them all.
# Usage: windows.sh DIST_DIR WINDOWS_BUILD_DIR WEB_DIR WORK_DIR
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$(dirname "$here")")"
dist="$(realpath "${1:?usage: windows.sh DIST_DIR WINDOWS_BUILD_DIR WEB_DIR WORK_DIR}")"
build="$(realpath "$2")"
web="$(realpath "$3")"
mkdir -p "$4"
work="$(realpath "$4")/wine-test"
version="$(node -p 'require(process.argv[1]).version' "$root/package.json")"
setup="$dist/ZELVO-Light-Setup-$version.exe"
base="http://127.0.0.1:38421"

export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine links the prefix's Desktop and Documents to the home folder: keep ours apart.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DESKTOP_DIR
mkdir -p "$HOME" "$work/bin"

failures=0
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
trap cleanup EXIT

pass() { echo "  ok   $*"; }
fail() { echo "  FAIL $*"; failures=$((failures + 1)); }
check() {  # check "what" command...
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
same() { [ "$1" = "$2" ] || { echo "       got:      $1"; echo "       expected: $2"; return 1; }; }
wait_until() {  # wait_until SECONDS command... : true once the command is
    local i
    for i in $(seq 1 $(($1 * 10))); do "${@:2}" && return 0; sleep 0.1; done
    return 1
}

echo "== $setup ($(stat -c %s "$setup") bytes)"

# Wine hands the address of the window to the host's opener: record it instead.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opener.log"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot >/dev/null 2>&1 || true

user="$(id -un)"
users_c="$WINEPREFIX/drive_c/users/$user"
local_c="$users_c/AppData/Local"
install_dir="$local_c/Programs/ZELVO Light"
install_win="C:\\users\\$user\\AppData\\Local\\Programs\\ZELVO Light"
program="$install_dir/ZELVO Light.exe"
uninstaller="$install_dir/Uninstall.exe"
start_menu="$users_c/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZELVO Light.lnk"
desktop="$users_c/Desktop/ZELVO Light.lnk"
data="$local_c/ZELVO Light"
marker="$data/EdgeProfile/marker.txt"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZELVO Light'

# A prefix kept from an earlier run starts out without the program.
wine reg delete "$key" /f >/dev/null 2>&1 || true
rm -rf "$install_dir" "$start_menu" "$desktop" "$data" "$work/opener.log"

reg_value() {  # reg_value NAME: "TYPE VALUE" of the entry's value, empty when absent
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name { $1 = ""; sub(/^ +/, ""); sub(/    /, " "); print; exit }'
}
entry_exists() { wine reg query "$key" >/dev/null 2>&1; }
no_entry() { ! entry_exists; }
serving() { curl -s -o /dev/null --max-time 1 "$base/__zelvo_identity"; }
not_serving() { ! serving; }
start_program() {
    wine "$install_win\\ZELVO Light.exe" >/dev/null 2>&1 &
    program_pid=$!
    wait_until 30 serving
}
ended_with_zero() {  # the program's process has ended, with exit code 0
    wait_until 10 bash -c '! kill -0 "$1" 2>/dev/null' _ "$program_pid" || return 1
    local code=0
    wait "$program_pid" || code=$?
    program_pid=""
    same "$code" 0
}
lnk_target() { strings -a "$1" | grep -qFx "$install_win\\ZELVO Light.exe"; }
marker_kept() { same "$(cat "$marker" 2>/dev/null)" "dossier"; }

# --- Silent install ---------------------------------------------------------------------
echo "-- install"
code=0; wine "$setup" /S || code=$?
check "silent install ends with 0" same "$code" 0
check "program file is the Windows build" cmp -s "$program" "$build/zelvo-light.exe"
check "uninstaller beside it" test -s "$uninstaller"
# The licence as Windows reads it, and the notices of the runtime linked into the program.
licence_as_windows_text() { cmp -s "$1" <(printf '\xef\xbb\xbf'; sed 's/$/\r/' "$root/LICENSE"); }
check "the program's licence beside it" licence_as_windows_text "$install_dir/LICENTIE.txt"
notices_name() { grep -qF "$1" "$install_dir/LICENTIES-DERDEN.txt"; }
for part in winpthreads "GCC Runtime Library Exception" mingw-w64-x86-64-dev; do
    check "third-party notices beside it name $part" notices_name "$part"
done
check "Start-menu shortcut to the program" lnk_target "$start_menu"
check "desktop shortcut to the program (on by default)" lnk_target "$desktop"
check "entry: display name" same "$(reg_value DisplayName)" "REG_SZ ZELVO Light"
check "entry: version from package.json" same "$(reg_value DisplayVersion)" "REG_SZ $version"
check "entry: icon" same "$(reg_value DisplayIcon)" "REG_SZ $install_win\\ZELVO Light.exe,0"
check "entry: install location" same "$(reg_value InstallLocation)" "REG_SZ $install_win"
check "entry: uninstall command" same "$(reg_value UninstallString)" "REG_SZ \"$install_win\\Uninstall.exe\""
check "entry: quiet uninstall command" same "$(reg_value QuietUninstallString)" \
    "REG_SZ \"$install_win\\Uninstall.exe\" /S"
size_kib=$(( $(du -k -s --apparent-size "$install_dir" | cut -f1) ))
size_reg="$(reg_value EstimatedSize)"
check "entry: size in KiB ($size_reg, folder $size_kib)" \
    bash -c '[[ "$1" == REG_DWORD\ 0x* ]] && v=$(( ${1#REG_DWORD } )) && (( v >= $2 - 8 && v <= $2 + 8 ))' \
    _ "$size_reg" "$size_kib"
check "entry: publisher" same "$(reg_value Publisher)" "REG_SZ ZELVO"

# --- The installed program ------------------------------------------------------------------
echo "-- installed program"
if start_program; then
    pass "serves on 127.0.0.1:38421"
    check "identity" same "$(curl -s "$base/__zelvo_identity")" "ZELVO_LIGHT_2_1_WINDOWS"
    check "alive" same "$(curl -s -o /dev/null -w '%{http_code}' "$base/__zelvo_alive")" 204
    curl -s -o "$work/page" "$base/?v=21"
    check "page is the client's" cmp -s "$work/page" "$web/index.html"
    check "window asked for" wait_until 10 grep -sqx "$base/?v=21" "$work/opener.log"
else
    fail "serves on 127.0.0.1:38421"
fi
# What the browser keeps there is the user's dossier.
mkdir -p "$(dirname "$marker")"
echo dossier >"$marker"

# --- Reinstall while it runs ------------------------------------------------------------------
echo "-- reinstall while the program runs"
code=0; wine "$setup" /S || code=$?
check "silent reinstall ends with 0" same "$code" 0
check "the running program was stopped, with exit code 0" ended_with_zero
check "port given up" wait_until 5 not_serving
check "program file is the Windows build" cmp -s "$program" "$build/zelvo-light.exe"
check "entry still there" same "$(reg_value DisplayVersion)" "REG_SZ $version"
check "marker in the data folder kept" marker_kept

# --- A program that does not stop -----------------------------------------------------------
# An older build knows nothing of the request to stop: here a stand-in that only waits.
echo "-- reinstall while a program runs that does not stop"
cat >"$work/sleeper.nsi" <<'NSI'
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile "sleeper.exe"
Section
  Sleep 60000
SectionEnd
NSI
(cd "$work" && makensis -V1 sleeper.nsi)
cp "$work/sleeper.exe" "$program"
wine "$install_win\\ZELVO Light.exe" >/dev/null 2>&1 &
sleeper_pid=$!
sleep 1
code=0; wine "$setup" /S || code=$?
check "silent install gives up with 2 (got $code)" same "$code" 2
check "the program it could not stop is left in place" cmp -s "$program" "$work/sleeper.exe"
check "entry still there" entry_exists
kill "$sleeper_pid" 2>/dev/null || true
wine taskkill /f /im "ZELVO Light.exe" >/dev/null 2>&1 || true
wait "$sleeper_pid" 2>/dev/null || true
code=0; wine "$setup" /S || code=$?
check "once it has ended, the install replaces it" \
    bash -c '[ "$1" = 0 ] && cmp -s "$2" "$3"' _ "$code" "$program" "$build/zelvo-light.exe"

# --- Silent uninstall, the program running ----------------------------------------------------
echo "-- uninstall while the program runs"
start_program || fail "installed program serves again"
code=0; wine "$install_win\\Uninstall.exe" /S || code=$?
check "silent uninstall starts with 0" same "$code" 0
# The uninstaller runs from a copy in the temporary folder and returns at once.
gone() { [ ! -e "$install_dir" ] && [ ! -e "$start_menu" ] && [ ! -e "$desktop" ] && no_entry; }
wait_until 30 gone || true
check "the running program was stopped, with exit code 0" ended_with_zero
check "program folder removed" test ! -e "$install_dir"
check "Start-menu shortcut removed" test ! -e "$start_menu"
check "desktop shortcut removed" test ! -e "$desktop"
check "entry removed" no_entry
check "marker in the data folder kept" marker_kept

if [ "$failures" -ne 0 ]; then
    echo "Installer tests: $failures failed"
    exit 1
fi
echo "Installer tests: all passed"
