#!/usr/bin/env bash
# The Debian package: builds from the finished build, unpacks into a temporary root with
# dpkg -x, and the unpacked programs, their data, the desktop entry and the udev rule are in
# their places; the installed frostwick-cli and frostwick answer --version from there.
#   deb_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not build the package"; }
deb=$(echo "$work"/out/frostwick_"$version"_*.deb)
[ -f "$deb" ] || fail "no package frostwick_${version}_*.deb: $(ls "$work/out")"

dpkg-deb --field "$deb" Package Version Depends
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "no dependency on Qt"
dpkg-deb --info "$deb" postinst >/dev/null || fail "no postinst"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/frostwick usr/bin/frostwick-cli \
         usr/lib/udev/rules.d/60-frostwick.rules \
         usr/share/applications/org.frostwick.Frostwick.desktop \
         usr/share/metainfo/org.frostwick.Frostwick.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/frostwick.svg \
         usr/share/man/man1/frostwick.1 usr/share/man/man1/frostwick-cli.1 \
         usr/share/bash-completion/completions/frostwick-cli \
         usr/share/frostwick/lang/English.ini usr/share/frostwick/lang/French.ini \
         usr/share/frostwick/help/frostwick-Intro.htm \
         usr/share/frostwick/help/revision-history.txt; do
  [ -s "$root/$f" ] || fail "$f is not in the package"
done
cmp -s "$root/usr/lib/udev/rules.d/60-frostwick.rules" "$(dirname "$0")/../../data/udev/60-frostwick.rules" ||
  fail "the packaged udev rule differs from data/udev/60-frostwick.rules"

[ "$("$root/usr/bin/frostwick-cli" --version)" = "$version" ] || fail "installed frostwick-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/frostwick" --version)" = "$version" ] ||
  fail "installed frostwick --version"
"$root/usr/bin/frostwick-cli" download --port sim -o "$work/m.sav" >/dev/null || fail "installed download"
"$root/usr/bin/frostwick-cli" export "$work/m.sav" >"$work/m.txt" || fail "installed export"
[ "$(grep -c , "$work/m.txt")" -gt 10 ] || fail "installed export shows no readings"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/org.frostwick.Frostwick.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.frostwick.Frostwick.metainfo.xml"
fi
echo "package $(basename "$deb") builds, unpacks and runs"
