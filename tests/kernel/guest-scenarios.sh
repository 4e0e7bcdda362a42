#!/bin/bash
# Runs in the guest (the host's root file system, read-only): brings up dummy_hcd and
# gadgetfs from the unpacked kernel, then each scenario against the DS2490 or the FTDI gadget.
# Each scenario leaves RESULTS/NAME.status ("pass" or "fail: why"), NAME.log and a line in
# times.txt. Arguments: the scenarios to run (default: all).
set -u
cli=$RIG_CLI gadget=$RIG_GADGET res=$RIG_RESULTS
net=$RIG_SOURCE/tests/kernel/network.json
logger=A300000090243641
kmod() { /sbin/modprobe -d "$RIG_KROOT" -S "$RIG_RELEASE" "$@"; }
export HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config XDG_DATA_HOME=/tmp/home/.local/share
mkdir -p "$HOME" /tmp/work && chmod 777 /tmp/work

kmod dummy_hcd is_high_speed=0 && kmod gadgetfs || { echo "RIG: modules failed"; exit 1; }
mkdir -p /dev/gadget && mount -t gadgetfs gadgetfs /dev/gadget || { echo "RIG: no gadgetfs"; exit 1; }

# RIG_USBMON=1: every USB transfer of the run in RESULTS/usbmon.txt (debugging).
if [ "${RIG_USBMON:-0}" = 1 ] && kmod usbmon; then
  mount -t debugfs debugfs /sys/kernel/debug 2>/dev/null
  cat /sys/kernel/debug/usb/usbmon/0u >"$res/usbmon.txt" &
fi
gadget_pid=
# start_gadget [gadget options]: the DS2490 on the bus, enumerated, within 30 s.
start_gadget() {
  "$gadget" /dev/gadget "$net" "$@" 2>>"$log" &
  gadget_pid=$!
  for _ in $(seq 300); do
    grep -qs 2490 /sys/bus/usb/devices/*/idProduct && return 0
    sleep 0.1
  done
  fail "the gadget did not enumerate"
  return 1
}
stop_gadget() {
  [ -n "$gadget_pid" ] || return 0
  kill -TERM "$gadget_pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$gadget_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$gadget_pid" 2>/dev/null
  wait "$gadget_pid" 2>/dev/null
  gadget_pid=
  for _ in $(seq 100); do
    grep -qs '2490\|6001' /sys/bus/usb/devices/*/idProduct || return 0
    sleep 0.1
  done
}
# since T0: the seconds from T0 (date +%s.%N) to now.
since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'; }
# hang_dump TITLE: what every task waits for, into stdout: each program's threads and each
# kernel thread in uninterruptible sleep, with its state, the kernel function it sleeps in and
# its kernel stack; then the kernel's own dumps of blocked tasks (SysRq w) and of every CPU
# (SysRq l), and its log. Shell builtins only: forking is slow under emulation.
hang_dump() {
  echo "== $1 (guest uptime $(</proc/uptime))"
  local t stat state wchan cmd comm line
  for t in /proc/[0-9]*/task/[0-9]*; do
    read -r stat 2>/dev/null <"$t/stat" || continue
    state=${stat##*) } state=${state%% *}
    cmd=
    [ -r "${t%/task/*}/cmdline" ] && read -r -d '' cmd <"${t%/task/*}/cmdline"
    [ -n "$cmd" ] || [ "$state" = D ] || continue
    wchan=
    read -r wchan 2>/dev/null <"$t/wchan"
    comm=${stat#*(} comm=${comm%)*}
    echo "${t#/proc/} $state ${wchan:--} ($comm) ${cmd:-kernel thread}"
    while read -r line; do echo "    $line"; done 2>/dev/null <"$t/stack"
  done
  echo w >/proc/sysrq-trigger
  echo l >/proc/sysrq-trigger
  sleep 1
  echo "== kernel log"
  dmesg
}
# run NAME COMMAND...: the command's output into the log; its exit status and time kept.
# Past RIG_COMMAND_LIMIT seconds (default 180) the command is hung: what the guest's tasks
# wait for goes into RESULTS/SCENARIO.hang.txt, then the command is asked to end (SIGTERM),
# the gadget is killed (the adapter unplugged, which fails whatever waits on it) and last the
# command is killed; the scenario fails and the run goes on (exit 124, as timeout(1) gives).
run() {
  local name=$1; shift
  local t0=$(date +%s.%N) limit=${RIG_COMMAND_LIMIT:-180} cmd timer first
  echo "\$ $*" >>"$log"
  # timeout(1) puts the command in a process group of its own, so the signals below reach
  # everything it started; its own limit is only a last resort.
  timeout -k 10 $((limit + 60)) "$@" >"/tmp/work/$name.out" 2>"/tmp/work/$name.err" &
  cmd=$!
  sleep "$limit" &
  timer=$!
  wait -n -p first "$cmd" "$timer"
  rc=$?
  if [ "$first" = "$timer" ]; then
    rc=124
    fail "$name: no end after $limit s (what the guest waited for: $(basename "$res")/${scenario_name}.hang.txt)"
    echo "RIG: $scenario_name: $name hung past $limit s"
    hang_dump "$scenario_name: $name ($*) past $limit s" >>"$res/$scenario_name.hang.txt" 2>&1
    kill -TERM -- "-$cmd" 2>/dev/null
    wait_gone "$cmd" 50 || {
      [ -n "$gadget_pid" ] && kill -KILL "$gadget_pid" 2>/dev/null && echo "  gadget killed" >>"$log"
      wait_gone "$cmd" 100; } || {
      kill -KILL -- "-$cmd" 2>/dev/null
      echo "  killed" >>"$log"
      wait_gone "$cmd" 50; } || {
      fail "$name: the command could not be killed"
      hang_dump "$scenario_name: $name could not be killed" >>"$res/$scenario_name.hang.txt" 2>&1; }
    kill -0 "$cmd" 2>/dev/null || wait "$cmd" 2>/dev/null
  else
    kill "$timer" 2>/dev/null
    wait "$timer" 2>/dev/null
  fi
  secs=$(since "$t0")
  cat "/tmp/work/$name.out" "/tmp/work/$name.err" >>"$log"
  echo "  exit $rc after ${secs} s" >>"$log"
  return 0
}
# wait_gone PID TENTHS: true once the process has ended, within TENTHS tenths of a second.
wait_gone() {
  local stat
  for _ in $(seq "$2"); do
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    stat=${stat##*) }
    [ "${stat%% *}" != Z ] || return 0
    sleep 0.1
  done
  return 1
}
fail() { failure=${failure:-$1}; echo "FAIL: $1" >>"$log"; }
expect_exit() { [ "$rc" = "$1" ] || fail "$2: exit $rc, expected $1"; }
# same_export NAME FILE: the file exports exactly as the download without the kernel.
same_export() {
  "$cli" export "$2" >"/tmp/work/$1.txt" 2>>"$log" || { fail "$1: export failed"; return; }
  diff -u /tmp/work/reference.txt "/tmp/work/$1.txt" >>"$log" || fail "$1: the export differs from the reference"
}
begin() {
  name=$1 scenario_name=$1 log=$res/$1.log failure= t_begin=$(date +%s.%N)
  : >"$log"
  echo "RIG: scenario $name"
}
finish() {
  stop_gadget
  local secs=$(since "$t_begin")
  echo "$name ${secs}s" >>"$res/times.txt"
  echo "${failure:+fail: }${failure:-pass}" >"$res/$name.status"
}

# The whole run's limit (RIG_GUEST_LIMIT seconds, which rig.sh sets below its own limit for
# the emulator): past it, what the guest waits for goes into RESULTS/guest-hang.txt and the
# guest powers off, so that the host sees the scenarios left unfinished as failures.
guest_limit=${RIG_GUEST_LIMIT:-780}
(
  sleep "$guest_limit"
  echo "RIG: the guest ran past $guest_limit s: powered off (see guest-hang.txt)"
  hang_dump "the guest past $guest_limit s" >"$res/guest-hang.txt" 2>&1
  sync
  echo o >/proc/sysrq-trigger
) &
guest_watchdog=$!
# A task blocked for a minute is reported in the kernel's log (and on the console).
echo 60 >/proc/sys/kernel/hung_task_timeout_secs 2>/dev/null

# The reference: the same network downloaded without the kernel.
log=$res/reference.log
"$cli" download --port "sim:$net" --device "$logger" -o /tmp/work/reference.sav >>"$log" 2>&1 &&
  "$cli" export /tmp/work/reference.sav >/tmp/work/reference.txt 2>>"$log" ||
  echo "RIG: the reference download failed"

scenario_ds2490_usbfs() {
  begin ds2490_usbfs
  start_gadget --count "$res/usbfs_scan.count" || { finish; return; }
  # --verbose: the driver's own account of a failure goes into the log.
  run scan "$cli" scan --verbose --port usb
  expect_exit 0 scan
  grep -q "$logger" /tmp/work/scan.out && grep -q 3700000090244921 /tmp/work/scan.out ||
    fail "scan: not both loggers listed"
  stop_gadget
  start_gadget --count "$res/usbfs_download.count" || { finish; return; }
  run download "$cli" download --port usb --device "$logger" -o /tmp/work/usbfs.sav
  expect_exit 0 download
  same_export usbfs /tmp/work/usbfs.sav
  stop_gadget
  echo "download through the gadget: $(cat "$res/usbfs_download.count" 2>/dev/null)" >>"$log"
  # The adapter is opened once for the whole command: the program selects its alternate
  # setting, and the kernel puts setting 0 back when the program lets go (two SET_INTERFACE;
  # five openings made ten). Presence checks and searches use the DS2490's own search command
  # (bit by bit, a DS1922L download took about 250 control requests).
  count() { sed -n "s/.*\"$1\": \([0-9]*\).*/\1/p" "$res/usbfs_download.count"; }
  [ "$(count set_interface)" -le 2 ] 2>/dev/null ||
    fail "download: $(count set_interface) SET_INTERFACE requests, more than one opening makes"
  [ "$(count control_requests)" -le 100 ] 2>/dev/null ||
    fail "download: $(count control_requests) control requests, more than 100"
  start_gadget || { finish; return; }
  run program "$cli" program --verbose --port usb --device "$logger" --rate 5 --desc "Kernel rig"
  expect_exit 0 program
  run rescan "$cli" scan --verbose --port usb --json
  expect_exit 0 "scan after program"
  grep -q '"mission_running": *true' /tmp/work/rescan.out || fail "program: the mission does not run"
  finish
}

scenario_ds2490_kernel_driver() {
  begin ds2490_kernel_driver
  kmod ds2490 || { fail "modprobe ds2490"; finish; return; }
  start_gadget || { finish; return; }
  for _ in $(seq 100); do
    ls /sys/bus/usb/drivers/DS9490R/ 2>/dev/null | grep -q ':1.0' && break
    sleep 0.1
  done
  ls /sys/bus/usb/drivers/DS9490R/ | grep -q ':1.0' || fail "the kernel's ds2490 driver did not bind"
  run scan "$cli" scan --port usb
  expect_exit 0 scan
  grep -q "$logger" /tmp/work/scan.out || fail "scan: the logger is not listed"
  run download "$cli" download --port usb --device "$logger" -o /tmp/work/kdriver.sav
  expect_exit 0 download
  same_export kdriver /tmp/work/kdriver.sav
  stop_gadget
  /sbin/rmmod ds2490 wire 2>>"$log"
  finish
}

scenario_ds2490_silent() {
  begin ds2490_silent
  start_gadget --silent-after 0 || { finish; return; }
  run scan "$cli" scan --port usb
  expect_exit 3 scan
  grep -q "stopped answering" /tmp/work/scan.err || fail "scan: no sentence naming the adapter"
  awk -v s="$secs" 'BEGIN { exit !(s < 30) }' || fail "scan: ${secs} s, more than 30 s"
  finish
}

scenario_ds2490_unplugged() {
  begin ds2490_unplugged
  start_gadget --unplug-after 12 || { finish; return; }
  run download "$cli" download --port usb --device "$logger" -o /tmp/work/unplugged.sav
  expect_exit 3 download
  [ -e /tmp/work/unplugged.sav ] && fail "download: a file was saved"
  [ -s /tmp/work/download.err ] || fail "download: no message"
  finish
}

scenario_ds2490_no_access() {
  begin ds2490_no_access
  start_gadget || { finish; return; }
  mkdir -p /tmp/nobody && chown 65534:65534 /tmp/nobody
  # A copy the other user may run: the build can sit in a folder only its owner enters.
  install -m 755 "$cli" /tmp/nobody/frostwick-cli
  run scan setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp/nobody \
    XDG_CONFIG_HOME=/tmp/nobody/.config /tmp/nobody/frostwick-cli scan --port usb
  expect_exit 3 scan
  grep -q udev /tmp/work/scan.err && grep -q dialout /tmp/work/scan.err ||
    fail "scan: the message names neither the udev rule nor the dialout group"
  finish
}

# The FTDI bridge, bound by ftdi_sio as /dev/ttyUSB0, with the DS2480B behind it.
start_ftdi() {
  "$RIG_FTDI_GADGET" /dev/gadget "$net" 2>>"$log" &
  gadget_pid=$!
  for _ in $(seq 300); do
    [ -c /dev/ttyUSB0 ] && return 0
    sleep 0.1
  done
  fail "ftdi_sio made no /dev/ttyUSB0"
  return 1
}
# ftdi_download SPEED RATE: a download at that 1-Wire speed, the line at RATE bit/s.
ftdi_download() {
  begin "ftdi_$1"
  start_ftdi || { finish; return; }
  run download "$cli" download --port /dev/ttyUSB0 --device "$logger" --speed "$2" \
    -o "/tmp/work/ftdi_$1.sav"
  expect_exit 0 download
  same_export "ftdi_$1" "/tmp/work/ftdi_$1.sav"
  grep -q "line at $3 bit/s" "$log" || fail "download: the line never ran at $3 bit/s"
  finish
}
scenario_ftdi_download() { ftdi_download download standard 9600; }
scenario_ftdi_overdrive() { ftdi_download overdrive overdrive 115200; }
scenario_ftdi_program() {
  begin ftdi_program
  start_ftdi || { finish; return; }
  run program "$cli" program --port /dev/ttyUSB0 --device "$logger" --rate 5 --desc "Kernel rig"
  expect_exit 0 program
  run rescan "$cli" scan --port /dev/ttyUSB0 --json
  expect_exit 0 "scan after program"
  grep -q '"mission_running": *true' /tmp/work/rescan.out || fail "program: the mission does not run"
  finish
}

kmod ftdi_sio || echo "RIG: no ftdi_sio"
for s in ${*:-ds2490_usbfs ds2490_kernel_driver ds2490_silent ds2490_unplugged ds2490_no_access \
  ftdi_download ftdi_overdrive ftdi_program}; do
  "scenario_$s"
done
kill "$guest_watchdog" 2>/dev/null
dmesg >"$res/dmesg.txt"
