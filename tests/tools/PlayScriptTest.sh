#!/usr/bin/env bash
# tools/play.sh refuses to start the game where nothing could show it, before it installs or
# builds anything, and starts it wherever a display or a video driver has been named. The script
# runs in a copy of the tree whose installer, cmake and game are stand-ins, so no case can build
# or start anything real.
set -euo pipefail
source_dir=${1:?the source folder}
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/tools" "$sandbox/build" "$sandbox/bin"
cp "$source_dir/tools/play.sh" "$sandbox/tools/play.sh"
printf '#!/bin/sh\ntouch "%s/installed"\n' "$sandbox" > "$sandbox/tools/install.sh"
printf '#!/bin/sh\n' > "$sandbox/bin/cmake"
printf '#!/bin/sh\ntouch "%s/started"\n' "$sandbox" > "$sandbox/build/dunvarrow"
chmod +x "$sandbox/bin/cmake" "$sandbox/build/dunvarrow"

failures=0
# check NAME EXPECTED(refused|started) [VARIABLE=VALUE ...]
check() {
  local name=$1 expected=$2
  shift 2
  rm -f "$sandbox/installed" "$sandbox/started"
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PATH="$sandbox/bin:$PATH" "$@" \
    bash "$sandbox/tools/play.sh" >"$sandbox/out" 2>&1 || status=$?
  local outcome=started
  if [ ! -e "$sandbox/started" ]; then outcome=refused; fi
  if [ "$outcome" != "$expected" ]; then
    echo "FAIL $name: the game was $outcome, expected $expected"; cat "$sandbox/out"
    failures=$((failures + 1))
  elif [ "$expected" = refused ]; then
    if [ "$status" -eq 0 ] || [ -e "$sandbox/installed" ] ||
       ! grep -q "SDL_VIDEODRIVER=offscreen" "$sandbox/out"; then
      echo "FAIL $name: status $status, installer ran: $([ -e "$sandbox/installed" ] && echo yes || echo no)"
      cat "$sandbox/out"
      failures=$((failures + 1))
    fi
  fi
}

check "no display" refused
check "empty display names" refused DISPLAY= WAYLAND_DISPLAY=
check "X display" started DISPLAY=:99
check "Wayland display" started WAYLAND_DISPLAY=wayland-0
check "headless driver chosen" started SDL_VIDEODRIVER=offscreen
exit $((failures > 0))
