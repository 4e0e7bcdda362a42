#!/usr/bin/env bash
# The kernel rig's two faces for ctest:
#   rig.sh boot   SOURCE BUILD RIG_DIR CLI DS2490_GADGET FTDI_GADGET
#                                                   one guest boot that runs every scenario
#   rig.sh result SOURCE BUILD RIG_DIR SCENARIO     one scenario's outcome (77: skipped)
# The boot writes RIG_DIR/results/SCENARIO.status ("pass" or "fail: why") and .log; where
# the machine cannot boot a guest it writes RIG_DIR/skipped with the reason instead, and
# every test of the rig reports itself skipped (77). RIG_SCENARIOS: the scenarios to run
# (default: all); RIG_USBMON=1: the guest's USB traffic in RIG_DIR/results/usbmon.txt;
# RIG_QEMU: the emulator to run. RIG_LIMIT: the seconds the emulator may run in all (default
# 840, below ctest's limit for the boot); the guest stops itself a minute earlier, leaving
# what it waited for in RIG_DIR/results/guest-hang.txt, and a command that hangs leaves that in
# RIG_DIR/results/SCENARIO.hang.txt (see guest-scenarios.sh).
set -uo pipefail
mode=$1 src=$2 build=$3 dir=$4
here=$src/tests/kernel

if [ "$mode" = result ]; then
  scenario=$5
  if [ -f "$dir/skipped" ]; then
    echo "SKIPPED: $(cat "$dir/skipped")"
    exit 77
  fi
  log=$dir/results/$scenario.log
  [ -f "$log" ] && cat "$log"
  status=$(cat "$dir/results/$scenario.status" 2>/dev/null || echo "fail: the scenario did not run (see $dir/console.log)")
  grep "^$scenario " "$dir/results/times.txt" 2>/dev/null
  for f in "$dir/results/$scenario.hang.txt" "$dir/results/guest-hang.txt"; do
    [ -f "$f" ] && echo "what the guest waited for: $f"
  done
  echo "$scenario: $status"
  [ "$status" = pass ]
  exit
fi

cli=$5 gadget=$6 ftdi=$7
mkdir -p "$dir"
rm -rf "$dir/results" "$dir/skipped"
mkdir -p "$dir/results"
skip() {
  echo "$1" >"$dir/skipped"
  echo "SKIPPED: $1"
  exit 77
}
qemu=${RIG_QEMU:-qemu-system-x86_64}
for tool in "$qemu":qemu-system-x86 cpio:cpio modprobe:kmod; do
  command -v "${tool%%:*}" >/dev/null || skip "no ${tool%%:*} (Debian package ${tool#*:}): the kernel scenarios need it"
done
[ -x /bin/busybox ] && file -L /bin/busybox | grep -q static ||
  skip "no static busybox (Debian package busybox-static): the guest's init needs it"
kernel=$("$here/fetch-kernel.sh" "$build/kernel-cache" 2>"$dir/fetch.log") || {
  [ $? -eq 77 ] && skip "$(cat "$dir/fetch.log")"
  cat "$dir/fetch.log"; exit 1; }
read -r kroot release <<<"$kernel"
"$here/make-initramfs.sh" "$kroot" "$release" "$dir/initramfs.cpio.gz" || exit 1

limit=${RIG_LIMIT:-840}
# The plan the guest runs, with the paths it needs (the host's root is the guest's).
cat >"$dir/results/plan.sh" <<PLAN
export RIG_SOURCE='$src' RIG_CLI='$cli' RIG_GADGET='$gadget' RIG_FTDI_GADGET='$ftdi'
export RIG_KROOT='$kroot' RIG_RELEASE='$release' RIG_RESULTS=/tmp/results RIG_USBMON=${RIG_USBMON:-0}
export RIG_GUEST_LIMIT=$((limit - 60)) RIG_COMMAND_LIMIT=${RIG_COMMAND_LIMIT:-180}
exec /bin/bash '$here/guest-scenarios.sh' ${RIG_SCENARIOS:-}
PLAN

start=$(date +%s)
# Errors (a task blocked for long, a CPU stuck) reach the console, which outlives the guest.
timeout -k 10 "$limit" "$qemu" -accel tcg,thread=multi -cpu max -m 2G -smp 2 -nographic \
  -nic none -no-reboot -kernel "$kroot/boot/vmlinuz-$release" -initrd "$dir/initramfs.cpio.gz" \
  -append "console=ttyS0 quiet loglevel=4 log_buf_len=4M panic=-1" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$dir/results,mount_tag=results,security_model=none" \
  </dev/null >"$dir/console.log" 2>&1
rc=$?
echo "guest ran $(( $(date +%s) - start )) s (qemu exit $rc); console: $dir/console.log"
grep '^RIG:' "$dir/console.log"
cat "$dir/results/times.txt" 2>/dev/null
grep -q '^RIG: done' "$dir/console.log" || {
  echo "the guest did not finish"
  tail -n 30 "$dir/console.log"
  exit 1
}
