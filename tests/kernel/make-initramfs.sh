#!/usr/bin/env bash
# Builds the guest's tiny initramfs: static busybox, the 9p modules of the unpacked kernel
# (in load order) and guest-init.sh as /init.
#   make-initramfs.sh KERNEL_ROOT RELEASE OUT.cpio.gz
set -euo pipefail
root=$1 release=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{bin,dev,proc,sys,host,modules}
cp /bin/busybox "$work/bin/busybox"
cp "$here/guest-init.sh" "$work/init"
chmod +x "$work/init"
# The modules the root file system needs, each after what it depends on.
: >"$work/modules/order"
modprobe -d "$root" -S "$release" --show-depends -a virtio_pci 9pnet_virtio 9p |
  while read -r verb path _; do
    [ "$verb" = insmod ] || continue
    name=$(basename "$path")
    grep -qx "$name" "$work/modules/order" && continue
    cp "$path" "$work/modules/$name"
    echo "$name" >>"$work/modules/order"
  done
(cd "$work" && find . | cpio -o -H newc --quiet | gzip -1) >"$out"
