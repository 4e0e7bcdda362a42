#!/usr/bin/env bash
# Installs the udev rule that lets the local user open the 1-Wire adapters
# (data/udev/60-frostwick.rules). Run as root where /etc/udev/rules.d exists; otherwise the
# rule is printed with what to do. With --quiet nothing is printed when it cannot install,
# and the script never fails. Nothing installs the rule behind the user's back: the Debian
# package carries it, or the user runs this script.
set -u

quiet=0
[ "${1:-}" = "--quiet" ] && quiet=1

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rule="$(cd "$here/.." && pwd)/data/udev/60-frostwick.rules"
target_dir=/etc/udev/rules.d
target="$target_dir/60-frostwick.rules"

if [ ! -r "$rule" ]; then
  [ $quiet -eq 1 ] && exit 0
  echo "The udev rule $rule is missing." >&2
  exit 1
fi

if [ "$(id -u)" -eq 0 ] && [ -d "$target_dir" ]; then
  if ! cmp -s "$rule" "$target"; then
    install -m 0644 "$rule" "$target" || exit 0
    if command -v udevadm >/dev/null 2>&1; then
      udevadm control --reload-rules >/dev/null 2>&1 || true
      udevadm trigger --subsystem-match=usb --subsystem-match=tty >/dev/null 2>&1 || true
    fi
    [ $quiet -eq 1 ] || echo "Installed $target; replug the adapter."
  fi
  exit 0
fi

[ $quiet -eq 1 ] && exit 0
echo "To give your user access to the 1-Wire adapters, install this rule as root:"
echo "  sudo install -m 0644 $rule $target && sudo udevadm control --reload-rules"
echo "then replug the adapter. The rule:"
echo
cat "$rule"
exit 0
