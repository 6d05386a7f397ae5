#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the player need.
# Idempotent: packages already present are left alone. Run as root (or with sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  zlib1g-dev libdw-dev libcurl4-openssl-dev libsigc++-3.0-dev
  libexpat1-dev libpng-dev libjpeg62-turbo-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  libssl-dev openssl python3 ca-certificates xdg-utils
  libsdl2-dev libmpg123-dev libvorbis-dev sox ffmpeg
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavdevice-dev
  libmozjs-102-dev
  libegl-dev libgl-dev libglu1-mesa-dev libegl-mesa0 libgl1-mesa-dri
  qt6-base-dev libxcb1-dev xvfb xauth libx11-dev x11-utils imagemagick openbox xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
