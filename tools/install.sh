#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need.
# The only place packages are installed; safe to run again (does nothing when all are present).
set -euo pipefail

packages=(
  # build and test tools
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  # display, GL and input
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libglu1-mesa-dev libsdl2-dev
  # sound
  libopenal-dev sox libvorbis-dev espeak-ng
  # scripting
  liblua5.1-0-dev lua5.1 libtolua++5.1-dev
  # data formats
  zlib1g-dev fonts-dejavu-core libfreetype-dev libjpeg-dev libjpeg-turbo-progs libstb-dev
  libsquish-dev libavformat-dev libavcodec-dev libswscale-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
