#!/usr/bin/env bash
# The build stops before compiling anything when a library it needs is missing, and names the
# Debian package to install: pkg-config is pointed at an empty folder, so every pkg-config
# module looks missing to a configure run in a scratch folder.
#   dependency_check.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if PKG_CONFIG_LIBDIR=$work/none PKG_CONFIG_PATH= cmake -S "$src" -B "$work/build" -G Ninja \
     -DCMAKE_BUILD_TYPE=Release >"$work/log" 2>&1; then
  cat "$work/log"; fail "configure succeeded with no pkg-config modules"
fi
for package in libusb-1.0-0-dev libxlsxwriter-dev zlib1g-dev libcurl4-openssl-dev libsodium-dev; do
  grep -q "$package" "$work/log" || { cat "$work/log"; fail "the message does not name $package"; }
done
grep -q "scripts/install-deps.sh" "$work/log" || fail "the message does not say how to install them"
[ ! -f "$work/build/build.ninja" ] || fail "a build was generated despite the missing packages"
echo "a missing library stops the configure and names its Debian package"
