#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Ramelo need,
# but only those that are missing. Safe to run again and again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  g++-aarch64-linux-gnu
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-svg-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libgif-dev libuchardet-dev libwebp-dev libdeflate-dev zlib1g-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-noto-cjk
  xvfb openbox xdotool x11-utils imagemagick xclip weston qt6-wayland
  dbus at-spi2-core python3-pyatspi
  librsvg2-bin help2man desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
