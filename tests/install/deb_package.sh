#!/usr/bin/env bash
# The Debian package: builds from the finished build, lintian finds nothing to report (no
# error, no warning), it unpacks into a temporary root with dpkg -x, and the unpacked
# programs, their data, the desktop entry and the udev rule are in their places; the installed
# frostwick-cli and frostwick answer --version from there; the desktop entry and the AppStream
# metadata pass their validators without a remark; the postinst asks udev to look again on the
# running system only, never in a chroot.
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

lintian --fail-on error,warning --allow-root --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports errors or warnings"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/frostwick usr/bin/frostwick-cli \
         usr/lib/udev/rules.d/60-frostwick.rules \
         usr/share/applications/org.frostwick.frostwick.desktop \
         usr/share/metainfo/org.frostwick.frostwick.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/frostwick.svg \
         usr/share/icons/hicolor/48x48/apps/frostwick.png \
         usr/share/icons/hicolor/64x64/apps/frostwick.png \
         usr/share/icons/hicolor/128x128/apps/frostwick.png \
         usr/share/mime/packages/org.frostwick.frostwick.xml \
         usr/share/doc/frostwick/copyright usr/share/doc/frostwick/changelog.gz \
         usr/share/man/man1/frostwick.1.gz usr/share/man/man1/frostwick-cli.1.gz \
         usr/share/bash-completion/completions/frostwick-cli \
         usr/share/frostwick/lang/English.ini usr/share/frostwick/lang/French.ini \
         usr/share/frostwick/help/frostwick-Intro.htm \
         usr/share/frostwick/help/revision-history.txt; do
  [ -s "$root/$f" ] || fail "$f is not in the package"
done
cmp -s "$root/usr/lib/udev/rules.d/60-frostwick.rules" "$(dirname "$0")/../../data/udev/60-frostwick.rules" ||
  fail "the packaged udev rule differs from data/udev/60-frostwick.rules"

[ "$("$root/usr/bin/frostwick-cli" --version)" = "frostwick-cli $version" ] ||
  fail "installed frostwick-cli --version"
for size in 48 64 128; do
  file "$root/usr/share/icons/hicolor/${size}x$size/apps/frostwick.png" | grep -q "$size x $size" ||
    fail "the ${size} px icon is not ${size} x ${size}"
done
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/frostwick" --version)" = "$version" ] ||
  fail "installed frostwick --version"
"$root/usr/bin/frostwick-cli" download --port sim -o "$work/m.sav" >/dev/null || fail "installed download"
"$root/usr/bin/frostwick-cli" export "$work/m.sav" >"$work/m.txt" || fail "installed export"
[ "$(grep -c , "$work/m.txt")" -gt 10 ] || fail "installed export shows no readings"

# Validators: not a line of remark, hints and pedantic notes included.
entry=$root/usr/share/applications/org.frostwick.frostwick.desktop
out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(LC_ALL=C.UTF-8 appstreamcli validate --pedantic --no-net --no-color \
        "$root/usr/share/metainfo/org.frostwick.frostwick.metainfo.xml" 2>&1) ||
  fail "appstreamcli: $out"
# (Its mark before the verdict depends on the locale's character set: any one word is taken.)
if grep -v "^\([^ ]* \)\?Validation was successful" <<<"$out" | grep -q .; then fail "appstreamcli: $out"; fi

# The results files' type: the MIME database takes the package's file and knows *.sav by it.
cp -r "$root/usr/share/mime" "$work/mime"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
  { cat "$work/mime.log"; fail "update-mime-database"; }
grep -q "application/x-frostwick-results:\*\.sav" "$work/mime/globs2" ||
  fail "*.sav is not a results file in the MIME database"

# The postinst in a chroot (a root of its own, /proc/1 outside it) and on the running system
# (its own process namespace, where it is the first process), with a udevadm that notes calls.
jail=$work/jail
mkdir -p "$jail"/{usr,proc,dev,tmp/bin}
for d in bin lib lib64 sbin; do ln -s usr/$d "$jail/$d"; done
printf '#!/bin/sh\necho "$*" >>/tmp/udev-calls\n' >"$jail/tmp/bin/udevadm"
chmod +x "$jail/tmp/bin/udevadm"
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$jail/tmp" ./postinst
# As root the namespaces need no user namespace of their own (which a chrooted process may not
# make); otherwise one maps the user to root in them.
as_root=(-r)
[ "$(id -u)" -ne 0 ] || as_root=()
if ! unshare "${as_root[@]}" -m -p -f --mount-proc true 2>"$work/unshare.log"; then
  # Inside a chroot the kernel makes no private mount namespace (its root is no mount point).
  echo "SKIPPED: the postinst checks need mount and process namespaces, which this system" \
       "does not give: $(cat "$work/unshare.log")"
else
unshare "${as_root[@]}" -m -p -f --mount-proc sh -c '
  j=$1
  mount --rbind /usr "$j/usr" && mount --rbind /proc "$j/proc" && mount --rbind /dev "$j/dev"
  chroot "$j" /usr/bin/env PATH=/tmp/bin:/usr/bin /bin/sh /tmp/postinst configure
  : >"$j/tmp/chroot-done"' sh "$jail" || fail "postinst in a chroot"
[ -f "$jail/tmp/chroot-done" ] || fail "the chroot could not be set up"
[ ! -e "$jail/tmp/udev-calls" ] || fail "postinst called udevadm in a chroot: $(cat "$jail/tmp/udev-calls")"
unshare "${as_root[@]}" -m -p -f --mount-proc sh -c '
  mount --bind "$1/tmp" /tmp && PATH=/tmp/bin:$PATH sh /tmp/postinst configure' sh "$jail" ||
  fail "postinst on the running system"
grep -q "^trigger --subsystem-match=usb" "$jail/tmp/udev-calls" ||
  fail "postinst did not ask udev to look again on the running system"
fi

echo "package $(basename "$deb") builds, unpacks and runs"
