#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the programs and the tests need.
# Safe to run again: it asks apt only for what is missing, and updates the
# package lists once, only when something is.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  # Qt 6 and its runtime pieces
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
  qt6-translations-l10n
  libqt6opengl6-dev
  gstreamer1.0-plugins-good
  # X11
  libx11-dev libxext-dev libxfixes-dev libxi-dev libxtst-dev
  # codecs and helpers
  libgif-dev zlib1g-dev libxxhash-dev libminizip-dev libsodium-dev
  # fonts
  fonts-wqy-microhei
  # tests
  libgtest-dev libgmock-dev xvfb xauth x11-utils openbox pulseaudio ffmpeg gifsicle clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
