#!/usr/bin/env bash
# Installs what is missing, builds the game with its demo data and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"
exec build/dunvarrow window "$@"
