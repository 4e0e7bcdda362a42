#!/usr/bin/env bash
# The adapters' udev rule: every line well formed, each rule narrowed to one adapter by USB
# vendor and product, no group assignment, ModemManager kept off the serial ones. Where
# udevadm can verify rules files (systemd 253 and later), it does so too.
set -euo pipefail
rule="$1/data/udev/60-frostwick.rules"
fail() { echo "udev rule: $*" >&2; exit 1; }

declare -A seen=()
n=0
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  n=$((n + 1))
  subsystem="" vendor="" product="" uaccess=0 mmignore=0
  rest="$line"
  while [ -n "$rest" ]; do
    # KEY{attr}OP"value", then a comma or the end.
    if [[ "$rest" =~ ^[[:space:]]*([A-Z_]+(\{[A-Za-z_]+\})?)(==|!=|\+=|-=|:=|=)\"([^\"]*)\"[[:space:]]*(,(.*))?$ ]]; then
      key="${BASH_REMATCH[1]}" op="${BASH_REMATCH[3]}" value="${BASH_REMATCH[4]}"
      rest="${BASH_REMATCH[6]:-}"
    else
      fail "cannot parse: $line"
    fi
    case "$key$op" in
      SUBSYSTEM==) subsystem="$value" ;;
      ENV{DEVTYPE}==) ;;
      ATTR{idVendor}==|ATTRS{idVendor}==) vendor="$value" ;;
      ATTR{idProduct}==|ATTRS{idProduct}==) product="$value" ;;
      TAG+=) [ "$value" = uaccess ] && uaccess=1 ;;
      ENV{ID_MM_DEVICE_IGNORE}=) [ "$value" = 1 ] && mmignore=1 ;;
      *) fail "unexpected key $key$op in: $line" ;;
    esac
  done
  [ -n "$vendor" ] && [ -n "$product" ] || fail "not narrowed to one product: $line"
  [ $uaccess -eq 1 ] || fail "no uaccess tag: $line"
  case "$subsystem" in
    usb) ;;
    tty) [ $mmignore -eq 1 ] || fail "ModemManager not kept off: $line" ;;
    *) fail "unexpected subsystem '$subsystem': $line" ;;
  esac
  seen["$subsystem:$vendor:$product"]=1
done < "$rule"

for want in usb:04fa:2490 tty:0403:6001 tty:067b:2303 tty:10c4:ea60 tty:1a86:7523; do
  [ -n "${seen[$want]:-}" ] || fail "no rule for $want"
done
[ $n -eq 5 ] || fail "expected 5 rules, found $n"

if command -v udevadm >/dev/null 2>&1 && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rule"
fi
echo "udev rule: $n rules, each narrowed to one adapter"
