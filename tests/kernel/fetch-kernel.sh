#!/usr/bin/env bash
# Fetches Debian's own kernel image package (the one linux-image-amd64 depends on) once and
# unpacks it into CACHE_DIR (no installation). Prints the unpacked folder on success; exits
# 77 with the reason on standard error when no package can be had.
#   fetch-kernel.sh CACHE_DIR
set -euo pipefail
cache=${1:?usage: fetch-kernel.sh CACHE_DIR}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

if [ -f "$cache/ready" ]; then
  cat "$cache/ready"
  exit 0
fi
command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || {
  echo "no apt-get/dpkg-deb on this machine: cannot fetch the kernel package" >&2; exit 77; }
package=$(apt-cache depends linux-image-amd64 2>/dev/null |
          sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n1)
if [ -z "$package" ]; then
  echo "apt knows no linux-image-amd64 (try apt-get update): no kernel to boot" >&2
  exit 77
fi
work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get download "$package" >/dev/null 2>"$work/apt.log"); then
  echo "apt-get download $package failed: $(tail -n1 "$work/apt.log")" >&2
  exit 77
fi
root="$cache/$package"
rm -rf "$root"
dpkg-deb -x "$work"/*.deb "$root"
kernel=$(ls "$root"/boot/vmlinuz-* | head -n1)
release=${kernel##*/vmlinuz-}
# modprobe -d ROOT looks for ROOT/lib/modules/RELEASE/modules.dep.
depmod -b "$root" "$release"
printf '%s %s\n' "$root" "$release" >"$cache/ready"
cat "$cache/ready"
