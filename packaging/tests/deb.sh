#!/usr/bin/env bash
# The Debian package: the paths it holds, its control fields, its icons, metadata and
# licences; lintian, desktop-file-validate and appstreamcli where installed; then installed
# with dpkg, started from PATH and serving on 127.0.0.1:38421, and removed again without a
# trace. The install goes into a throwaway root of its own; with CI=true (a machine that is
# there for the test) into the machine itself, which needs root or sudo.
# Usage: deb.sh DIST_DIR WEB_DIR
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$(dirname "$here")")"
dist="$(realpath "${1:?usage: deb.sh DIST_DIR WEB_DIR}")"
web="$(realpath "${2:?usage: deb.sh DIST_DIR WEB_DIR}")"
version="$(node -p 'require(process.argv[1]).version' "$root/package.json")"
deb="$dist/zelvo-light_${version}_$(dpkg --print-architecture).deb"
base="http://127.0.0.1:38421"

work="$(mktemp -d)"
failures=0
launcher_pid=""
cleanup() {
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "  ok   $*"; }
fail() { echo "  FAIL $*"; failures=$((failures + 1)); }
check() {  # check "what" command...
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
same() { [ "$1" = "$2" ] || { echo "       got:      $1"; echo "       expected: $2"; return 1; }; }

echo "== $deb"
[ -f "$deb" ] || { echo "  FAIL no package: run make package"; exit 1; }

# --- What the package holds -------------------------------------------------------------
icon_sizes=(48 64 128 256 512)
metainfo_id="$(sed -n 's:^ *<id>\(.*\)</id>$:\1:p' "$root/packaging/linux/zelvo-light.metainfo.xml")"
files=(
    ./usr/bin/zelvo-light
    ./usr/share/applications/zelvo-light.desktop
    ./usr/share/doc/zelvo-light/changelog.gz
    ./usr/share/doc/zelvo-light/copyright
    ./usr/share/icons/hicolor/scalable/apps/zelvo-light.svg
    ./usr/share/man/man1/zelvo-light.1.gz
    "./usr/share/metainfo/$metainfo_id.metainfo.xml"
)
for size in "${icon_sizes[@]}"; do files+=("./usr/share/icons/hicolor/${size}x${size}/apps/zelvo-light.png"); done
listing="$(dpkg -c "$deb")"
check "exactly the expected files" same "$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)" \
    "$(printf '%s\n' "${files[@]}" | sort)"
check "owned by root, program 0755, the rest 0644, folders 0755" same \
    "$(awk '{ print $1, $2 }' <<<"$listing" | sort | uniq -c | awk '{ print $2, $3 }' | sort)" \
    "$(printf '%s\n' "-rw-r--r-- root/root" "-rwxr-xr-x root/root" "drwxr-xr-x root/root" | sort)"

field() { dpkg-deb -f "$deb" "$1"; }
check "version from package.json" same "$(field Version)" "$version"
check "recommends a browser for the app window" same "$(field Recommends)" "chromium | microsoft-edge-stable"
dpkg-deb -x "$deb" "$work/tree"
# Depends names exactly the packages that own the shared libraries the program links.
needed_packages="$(objdump -p "$work/tree/usr/bin/zelvo-light" | awk '$1 == "NEEDED" { print $2 }' |
    while read -r lib; do
        path="$(ldconfig -p | awk -v lib="$lib" '$1 == lib && /x86-64/ { print $NF; exit }')"
        # dpkg knows a file under the name its package ships, the link's or the target's.
        { dpkg -S "$path" || dpkg -S "$(realpath "$path")" || echo "no-package-for-$lib"; } 2>/dev/null |
            head -n1 | cut -d: -f1
    done | sort -u)"
check "depends on the owners of the linked libraries ($(echo $needed_packages))" same \
    "$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)" "$needed_packages"
check "every dependency has a lower version bound" \
    bash -c '! tr "," "\n" <<<"$1" | grep -qv ">="' _ "$(field Depends)"
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
for size in "${icon_sizes[@]}"; do
    check "icon ${size}x${size} is ${size}x${size}" \
        same "$(png_size "$work/tree/usr/share/icons/hicolor/${size}x${size}/apps/zelvo-light.png")" "${size}x${size}"
done
check "scalable icon is an SVG drawing" grep -q '^<svg xmlns="http://www.w3.org/2000/svg" .*viewBox=' \
    "$work/tree/usr/share/icons/hicolor/scalable/apps/zelvo-light.svg"
# The commit's date, as packaging/build.sh takes it, in the man page and the metadata.
commit_date="$(date -u -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}" +%Y-%m-%d)"
man_page="$(zcat "$work/tree/usr/share/man/man1/zelvo-light.1.gz")"
check "man page names the version and the commit's date" \
    grep -qx ".TH ZELVO-LIGHT 1 \"$commit_date\" \"ZELVO Light $version\" \"Gebruikersopdrachten\"" <<<"$man_page"
check "man page describes the idle stop" grep -q '^\.SS Vanzelf stoppen$' <<<"$man_page"
metainfo="$work/tree/usr/share/metainfo/$metainfo_id.metainfo.xml"
check "metadata: this release, the commit's date" grep -q "<release version=\"$version\" date=\"$commit_date\"/>" "$metainfo"
check "metadata: launched by the desktop entry" \
    grep -q '<launchable type="desktop-id">zelvo-light.desktop</launchable>' "$metainfo"
check "metadata: the project's licence" grep -q '<project_license>EUPL-1.2</project_license>' "$metainfo"

# The copyright file: the project's licence word for word, and every npm package whose
# code the page bundles (the page's script opens with their notices, "/*! NAME VERSION")
# named with its version and its licence.
copyright="$work/tree/usr/share/doc/zelvo-light/copyright"
license_paragraph() {  # the text of the copyright file's standalone "License: NAME" paragraph
    awk -v RS= -v name="$1" 'index($0, "License: " name "\n") == 1 { sub(/^[^\n]*\n/, ""); print; exit }' \
        "$copyright" | sed 's/^ //; s/^\.$//'
}
check "copyright: EUPL-1.2 for the program, its text whole" \
    bash -c 'grep -qx "License: EUPL-1.2" "$1" && [ "$2" = "$(cat "$3")" ]' _ "$copyright" \
    "$(license_paragraph EUPL-1.2)" "$root/LICENSE"
bundled="$(sed -n 's:^/\*! \(\S*\) \([0-9][^ ]*\)$:\1 \2:p' "$web/index.html")"
check "the page bundles npm packages ($(echo $bundled))" test -n "$bundled"
while read -r name pkg_version; do
    [ -n "$name" ] || continue
    licence="$(node -p 'require(process.argv[1]).license' "$root/node_modules/$name/package.json")"
    check "copyright: $name $pkg_version under $licence" bash -c \
        'grep -q "^ *$1 $2 " "$3" && grep -qx "License: $4" "$3" && grep -q "^License: .*\b$4\b" "$3"' \
        _ "$name" "$pkg_version" "$copyright" "$licence"
done <<<"$bundled"
desktop="$work/tree/usr/share/applications/zelvo-light.desktop"
for entry in "Name=ZELVO Light" "Exec=zelvo-light" "Icon=zelvo-light" "Categories=Office;" "Terminal=false"; do
    check "desktop entry $entry" grep -qx "$entry" "$desktop"
done

if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate has nothing to say" same "$(desktop-file-validate "$desktop" 2>&1)" ""
else
    echo "  skip desktop-file-validate not installed"
fi
if command -v appstreamcli >/dev/null; then
    check "appstreamcli validate passes the metadata" appstreamcli validate --no-net "$metainfo"
else
    echo "  skip appstreamcli not installed"
fi
if command -v lintian >/dev/null; then
    accepted="$(sed '/^#/d; /^$/d' "$root/packaging/linux/lintian-accepted")"
    tags="$(lintian --pedantic --display-info --display-experimental "$deb" 2>/dev/null |
            awk '$1 ~ /^[EWIPX]:$/ { print $3 }' | sort -u)"
    check "lintian gives no tag but the accepted ($(echo $accepted))" \
        same "$(comm -23 <(echo "$tags" | sed '/^$/d') <(echo "$accepted" | sort))" ""
else
    echo "  skip lintian not installed"
fi

# --- Installed ----------------------------------------------------------------------------
# Into a throwaway root of dpkg's own (the program's libraries are the machine's, so their
# packages are not asked for there); with CI=true into the machine itself.
if [ "${CI:-}" = true ]; then
    instdir=""
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        if sudo -n true 2>/dev/null; then SUDO="sudo"; else
            echo "  FAIL install and removal with CI=true: needs root or sudo"
            echo "Package tests: $((failures + 1)) failed"; exit 1
        fi
    fi
    dpkg_args=()
    echo "-- installed into this machine (CI=true)"
else
    instdir="$work/root"
    mkdir -p "$instdir/var/lib/dpkg/info" "$instdir/var/lib/dpkg/updates"
    touch "$instdir/var/lib/dpkg/status" "$instdir/var/lib/dpkg/available"
    SUDO=""
    dpkg_args=("--root=$instdir" --force-depends --force-script-chrootless)
    [ "$(id -u)" -ne 0 ] && dpkg_args+=(--force-not-root)
    echo "-- installed into a throwaway root ($instdir; CI=true installs into this machine)"
fi
run_dpkg() {  # run_dpkg ARGS... : dpkg on the chosen root; on the machine, waits while another run holds its lock
    local i out
    for i in $(seq 1 150); do
        if out="$($SUDO dpkg "${dpkg_args[@]}" "$@" 2>&1)"; then return 0; fi
        grep -qi "lock" <<<"$out" || { echo "$out"; return 1; }
        sleep 2
    done
    echo "$out"; return 1
}
status() { dpkg-query ${instdir:+"--admindir=$instdir/var/lib/dpkg"} -W -f='${Status}' zelvo-light 2>/dev/null || true; }
# On the machine the package is installed machine-wide: runs from several worktrees take turns.
if [ -z "$instdir" ]; then
    exec 9>/tmp/zelvo-light-package-test.lock
    flock 9
fi

check "dpkg -i installs it" run_dpkg -i "$deb"
check "installed" same "$(status)" "install ok installed"
installed_bin="$instdir/usr/bin"
check "zelvo-light on PATH" same "$(PATH="$installed_bin:/usr/bin:/bin" command -v zelvo-light)" "$installed_bin/zelvo-light"

# Started by name with fake browsers ahead of any real one, and no desktop session:
# it serves, asks a browser for the window, and names the address on standard error.
mkdir -p "$work/bin" "$work/home"
for name in microsoft-edge microsoft-edge-stable chromium chromium-browser google-chrome google-chrome-stable; do
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/browser.log"\n' "$work" >"$work/bin/$name"
    chmod +x "$work/bin/$name"
done
env -i HOME="$work/home" PATH="$installed_bin:$work/bin:/usr/bin:/bin" zelvo-light 2>"$work/stderr" &
launcher_pid=$!
for _ in $(seq 1 100); do curl -s -o /dev/null --max-time 1 "$base/__zelvo_identity" && break; sleep 0.1; done
check "identity" same "$(curl -s -D - -o /dev/null "$base/__zelvo_identity" | tr -d '\r' |
    awk -F': ' 'tolower($1) == "x-zelvo-app" { print $2 }')" "ZELVO_LIGHT_2_1_LINUX64"
check "alive" same "$(curl -s -o /dev/null -w '%{http_code}' "$base/__zelvo_alive")" 204
curl -s -o "$work/page" "$base/?v=21"
check "page is the client's" cmp -s "$work/page" "$web/index.html"
for _ in $(seq 1 50); do [ -s "$work/browser.log" ] && break; sleep 0.1; done
check "app window asked for" grep -q -- "--app=$base/?v=21" "$work/browser.log"
check "address on standard error" same "$(cat "$work/stderr")" \
    "ZELVO Light draait op $base/ maar kon geen venster openen; open dat adres in je browser."
kill "$launcher_pid"; wait "$launcher_pid" 2>/dev/null || true; launcher_pid=""

check "dpkg -r removes it" run_dpkg -r zelvo-light
check "no longer installed" bash -c '[ "$1" != "install ok installed" ] && [[ "$1" != *half* ]]' _ "$(status)"
left=""
for f in "${files[@]}" ./usr/share/doc/zelvo-light; do [ -e "$instdir${f#.}" ] && left+=" $instdir${f#.}"; done
check "nothing of it left on disk" same "$left" ""
check "purge leaves nothing registered" run_dpkg -P zelvo-light
check "unknown to dpkg after purge" bash -c '[ -z "$1" ] || [ "$1" = "unknown ok not-installed" ]' _ "$(status)"

if [ "$failures" -ne 0 ]; then
    echo "Package tests: $failures failed"
    exit 1
fi
echo "Package tests: all passed"
