#!/usr/bin/env bash
# Makes dist/ZELVO-Light-Setup-<version>.exe and dist/zelvo-light_<version>_<arch>.deb.
# The version is package.json's. The installer wraps the Windows build as it is; the
# Linux program is built here once more, with Debian's hardening flags. Both come out the
# same, byte for byte, from every build of one commit.
# Usage: packaging/build.sh WEB_DIR WINDOWS_BUILD_DIR ICON_DIR OUT_DIR WORK_DIR
#   ICON_DIR: the desktop icon set (node client/tools/icons.mjs --out ICON_DIR)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
usage="usage: build.sh WEB_DIR WINDOWS_BUILD_DIR ICON_DIR OUT_DIR WORK_DIR"
web="$(realpath "${1:?$usage}")"
windows="$(realpath "${2:?$usage}")"
icons="$(realpath "${3:?$usage}")"
mkdir -p "${4:?$usage}" "${5:?$usage}"
out="$(realpath "$4")"
work="$(realpath "$5")"

version="$(node -p 'require(process.argv[1]).version' "$root/package.json")"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package.json: version '$version' is not x.y.z" >&2; exit 1; }
# Dates inside the package and the changelog are the commit's, not the build's.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"

for file in index.html icon-192.png icon-512.png; do
    [ -f "$web/$file" ] || { echo "$web/$file missing: build the client first" >&2; exit 1; }
done
# The Linux menu's icons: the sizes of the icon theme from 48 px up, and the drawing itself.
hicolor_sizes=(48 64 128 256 512)
for size in "${hicolor_sizes[@]}" svg; do
    file="$icons/icon-$size.png"
    [ "$size" = svg ] && file="$icons/icon.svg"
    [ -f "$file" ] || { echo "$file missing: make the icon set first (make icons)" >&2; exit 1; }
done
commit_date="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)"

# --- Windows installer ------------------------------------------------------------------
exe="$windows/zelvo-light.exe"
ico="$windows/res/zelvo-light.ico"
[ -f "$exe" ] && [ -f "$ico" ] || { echo "$exe or its icon missing: build for Windows first" >&2; exit 1; }
setup="$out/ZELVO-Light-Setup-$version.exe"
# The installer keeps each file's time: the commit's, not the build's. The licence page
# reads its text as UTF-8 by the mark before it, with Windows line ends.
win_work="$work/windows"
rm -rf "$win_work"
mkdir -p "$win_work"
cp "$exe" "$win_work/zelvo-light.exe"
windows_text() { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$@"; }
windows_text "$root/LICENSE" >"$win_work/LICENSE.txt"
windows_text <("$here/windows/notices.sh") >"$win_work/LICENTIES-DERDEN.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$win_work/zelvo-light.exe" "$win_work/LICENSE.txt" "$win_work/LICENTIES-DERDEN.txt"
makensis -V2 -WX -INPUTCHARSET UTF8 \
    "-DVERSION=$version" "-DPROGRAM_FILE=$win_work/zelvo-light.exe" "-DICON=$ico" \
    "-DLICENSE_FILE=$win_work/LICENSE.txt" "-DNOTICES_FILE=$win_work/LICENTIES-DERDEN.txt" \
    "-DOUTFILE=$setup" \
    "$here/windows/zelvo-light.nsi"
echo "$setup: $(stat -c %s "$setup") bytes"

# --- Linux program with the distribution's hardening ------------------------------------
native="$work/native"
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cmake -S "$root/launcher" -B "$native" -DCMAKE_BUILD_TYPE=Release -DZELVO_WEB_DIR="$web" \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$native" -j "$(nproc)" --target zelvo-light

# --- Debian package -----------------------------------------------------------------------
# Staged where dpkg-shlibdeps expects a package's files: debian/<package>/ beside a control file.
arch="$(dpkg --print-architecture)"
deb_work="$work/deb"
stage="$deb_work/debian/zelvo-light"
rm -rf "$deb_work"
hicolor="$stage/usr/share/icons/hicolor"
metainfo_id="$(sed -n 's:^ *<id>\(.*\)</id>$:\1:p' "$here/linux/zelvo-light.metainfo.xml")"
install -d "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/applications" "$stage/usr/share/metainfo" \
    "$hicolor/scalable/apps" "$stage/usr/share/man/man1" "$stage/usr/share/doc/zelvo-light"
install -m 0755 "$native/zelvo-light" "$stage/usr/bin/zelvo-light"
strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/zelvo-light"
install -m 0644 "$here/linux/zelvo-light.desktop" "$stage/usr/share/applications/zelvo-light.desktop"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$commit_date/" "$here/linux/zelvo-light.metainfo.xml" \
    >"$stage/usr/share/metainfo/$metainfo_id.metainfo.xml"
for size in "${hicolor_sizes[@]}"; do
    install -d "$hicolor/${size}x${size}/apps"
    install -m 0644 "$icons/icon-$size.png" "$hicolor/${size}x${size}/apps/zelvo-light.png"
done
install -m 0644 "$icons/icon.svg" "$hicolor/scalable/apps/zelvo-light.svg"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$commit_date/" "$here/linux/zelvo-light.1" |
    gzip -9n >"$stage/usr/share/man/man1/zelvo-light.1.gz"
install -m 0644 "$here/linux/copyright" "$stage/usr/share/doc/zelvo-light/copyright"
chmod 0644 "$stage/usr/share/metainfo/$metainfo_id.metainfo.xml"
maintainer="$(sed -n 's/^Maintainer: //p' "$here/linux/control")"
{
    printf 'zelvo-light (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * ZELVO Light %s.\n\n' "$version"
    printf ' -- %s  %s\n' "$maintainer" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$stage/usr/share/doc/zelvo-light/changelog.gz"
chmod 0644 "$stage/usr/share/man/man1/zelvo-light.1.gz" "$stage/usr/share/doc/zelvo-light/changelog.gz"

# Depends: the shared libraries the binary links, at the versions it needs.
printf 'Source: zelvo-light\n\nPackage: zelvo-light\nArchitecture: any\n' >"$deb_work/debian/control"
depends="$(cd "$deb_work" && dpkg-shlibdeps -O debian/zelvo-light/usr/bin/zelvo-light |
           sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }
size_kib="$(du -k -s --apparent-size --exclude=DEBIAN "$stage" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@INSTALLED_SIZE@/$size_kib/" "$here/linux/control" >"$stage/DEBIAN/control"

(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb="$out/zelvo-light_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb: $(stat -c %s "$deb") bytes"
