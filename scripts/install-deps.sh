#!/usr/bin/env bash
# Installs the packages named as arguments when they are missing; without arguments, what
# the build, the program and the tests need.
set -euo pipefail

packages=("$@")
((${#packages[@]})) || packages=(
  cmake ninja-build g++ pkg-config libblkid-dev dosfstools btrfs-progs
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev clang-format
  xvfb xauth xdotool fonts-dejavu-core
  desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
  trayer twm xfonts-base xclip
  dbus at-spi2-core python3-dbus python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
