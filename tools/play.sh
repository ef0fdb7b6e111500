#!/usr/bin/env bash
# Installs what is missing, builds the game with its demo data and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display SDL falls back to a driver that shows nothing: the game would run unseen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "play.sh: the game needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "To run it without one (nothing is shown), choose the headless driver:" >&2
  echo "    SDL_VIDEODRIVER=offscreen bash tools/play.sh" >&2
  exit 1
fi
bash tools/install.sh
cmake -S . -B build -G Ninja
# The game with its data and the tools that make it, and the lightmap agent; not the tests.
cmake --build build -j"$(nproc)" --target dunvarrow dunvarrow_lightmap_agent
exec build/dunvarrow window "$@"
