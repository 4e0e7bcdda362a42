#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, as root (or with
# sudo). Idempotent and quiet when everything is already there. The build checks the same list
# before it compiles anything (cmake/FrostwickDependencies.cmake) and names what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  clang libclang-rt-14-dev clang-tidy clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libqcustomplot-dev qt6-svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libxlsxwriter-dev zlib1g-dev unzip file
  libusb-1.0-0-dev
  xvfb xauth
  desktop-file-utils appstream lintian mandoc
  libqt6sql6-sqlite libqt6sql6-psql postgresql-15 libcurl4-openssl-dev openssl python3
  qtkeychain-qt6-dev
  libsodium-dev
  poppler-utils
  qemu-system-x86 busybox-static cpio kmod usbutils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the packages the build needs: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "Missing packages (run as root to install): ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
# apt's own progress shows (a bar on a terminal, a line per step otherwise): the first
# install fetches a few hundred megabytes.
progress=()
[ -t 1 ] && progress=(-o Dpkg::Progress-Fancy=1)
echo "Updating the package lists..." >&2
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${progress[@]}" "${missing[@]}"
