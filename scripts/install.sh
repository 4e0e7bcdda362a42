#!/usr/bin/env bash
# scripts/install.sh [PREFIX] — builds Frostwick (Release, build/) and installs it into PREFIX,
# ~/.local by default, so no root is needed: the programs in PREFIX/bin, their data in
# PREFIX/share/frostwick, the desktop entry and icon (the program appears in the application
# menu), the manual pages and bash completion for frostwick-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$HOME/.local}

scripts/install-deps.sh
scripts/build.sh release
echo "Installing Frostwick into $prefix"
cmake --install build --prefix "$prefix" >/dev/null
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$prefix/share/applications" || true
fi
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$prefix/share/mime" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q "$prefix/share/icons/hicolor" || true
fi

echo "Installed $prefix/bin/frostwick and $prefix/bin/frostwick-cli, with the desktop entry,"
echo "manual pages (man frostwick, man frostwick-cli) and bash completion."
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on your PATH: add  export PATH=\"$prefix/bin:\$PATH\"  to ~/.profile" ;;
esac
if [ ! -f /etc/udev/rules.d/60-frostwick.rules ] && [ ! -f /usr/lib/udev/rules.d/60-frostwick.rules ] &&
   [ ! -f /lib/udev/rules.d/60-frostwick.rules ]; then
  echo "To reach the 1-Wire adapters as a normal user, install the udev rule as root:"
  echo "  sudo scripts/install-udev-rule.sh"
fi
