#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need.
# The only place packages are installed; safe to run again (does nothing when all are present).
set -euo pipefail

packages=(
  # build and test tools (mold: the linker; locales: the tests' comma-decimal locale)
  cmake ninja-build g++ mold pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev locales
  # display, GL and input
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libglu1-mesa-dev libsdl2-dev
  # sound
  libopenal-dev sox libvorbis-dev espeak-ng
  # scripting
  liblua5.1-0-dev lua5.1 libtolua++5.1-dev
  # data formats
  zlib1g-dev libdeflate-dev fonts-dejavu-core libfreetype-dev libjpeg-dev libjpeg-turbo-progs libstb-dev
  libsquish-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers as text ignore a locale whose decimal mark is a comma.
if ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
  echo "Generating the locale de_DE.UTF-8"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
