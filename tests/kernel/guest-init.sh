#!/bin/busybox sh
# The guest's first process: mounts the host's root read-only over 9p and the results share
# writable, then runs the rig's plan there (results/plan.sh) and powers off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
while read -r m; do insmod /modules/"$m"; done </modules/order
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose hostroot /host || {
  echo "RIG: cannot mount the host's root"; cat /modules/order; dmesg | tail -n 15; poweroff -f; }
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
mkdir -p /host/dev/pts
mount -t devpts -o ptmxmode=0666 devpts /host/dev/pts
mount -t tmpfs tmp /host/tmp
mount -t tmpfs run /host/run
mkdir -p /host/tmp/results
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 results /host/tmp/results || {
  echo "RIG: cannot mount the results share"; poweroff -f; }
chmod 1777 /host/tmp
echo "RIG: guest up after $(cut -d' ' -f1 /proc/uptime) s"
chroot /host /bin/bash /tmp/results/plan.sh
sync
echo "RIG: done"
poweroff -f
