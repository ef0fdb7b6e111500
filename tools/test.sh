#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build (build/) and an
# AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install.sh
jobs=$(nproc)

run_suite() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja "$@"
  cmake --build "$folder" -j"$jobs"
  (cd "$folder" && ctest --output-on-failure -j"$jobs" --timeout 300)
}

run_suite build
run_suite build-asan -DDUNVARROW_SANITIZE=ON -DDUNVARROW_BENCH=OFF
