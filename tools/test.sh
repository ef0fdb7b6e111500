#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build (build/), which
# a compiler warning fails, and an AddressSanitizer + UndefinedBehaviorSanitizer build
# (build-asan/), which a warning fails as well. In between, the fuzz targets are built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (a warning fails that build too) and run briefly, side by side, so
# they keep compiling and keep working.
# Last, the tests where the engine's threads run are built alone with ThreadSanitizer
# (build-tsan/) and run in a few whole processes (the target tsan_check).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install.sh
jobs=$(nproc)

run_suite() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja "$@"
  cmake --build "$folder" -j"$jobs"
  (cd "$folder" && ctest --output-on-failure -j"$jobs" --timeout 300 --repeat until-pass:2)
}

# One fuzz target for 5 s from its committed seeds (fuzz/corpus/<source name>), in a folder of its
# own that is also its temporary folder; its log is printed if it fails.
fuzz_one() {
  local target=$1 scratch=$2 name seeds=() length=1024 seed
  name=$(basename "$target")
  name=${name#fuzz_}
  for seed in "$PWD/fuzz/corpus/$name"/*; do
    [ -f "$seed" ] || continue
    seeds+=("$seed")
    if [ "$(stat -c %s "$seed")" -gt "$length" ]; then length=$(stat -c %s "$seed"); fi
  done
  mkdir -p "$scratch"
  if ! (cd "$scratch" && TMPDIR="$scratch" DUNVARROW_HOME="$scratch/home" \
        SDL_VIDEODRIVER=offscreen "$target" -max_total_time=5 -max_len="$length" \
        ${seeds[0]+-seed_inputs="$(IFS=,; echo "${seeds[*]}")"} >/dev/null 2>"$scratch/log"); then
    echo "fuzz target $(basename "$target") failed:"
    cat "$scratch/log"
    return 1
  fi
}

# The targets run side by side, as many at a time as there are processors; the first failure
# ends the step, once the runs under way have ended. Everything they wrote is removed.
smoke_fuzz() {
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DDUNVARROW_FUZZ=ON \
    -DDUNVARROW_TESTS=OFF -DDUNVARROW_BENCH=OFF -DDUNVARROW_WERROR=ON
  cmake --build build-fuzz -j"$jobs"
  local scratch target failed=0 running=0
  scratch=$(mktemp -d)
  for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
      [ "$failed" = 0 ] || break
    fi
    echo "fuzzing $(basename "$target") for 5 s"
    fuzz_one "$(realpath "$target")" "$scratch/$(basename "$target")" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  rm -rf "$scratch"
  [ "$failed" = 0 ]
}

thread_check() {
  cmake -S . -B build-tsan -G Ninja -DDUNVARROW_TSAN=ON -DDUNVARROW_BENCH=OFF
  cmake --build build-tsan -j"$jobs" --target tsan_check
}

# Under CI the disk is shared with whatever else the machine holds, so each build folder goes as
# soon as its stage has passed: the run then needs room for one build at a time, not four.
tidy() {
  if [ -n "${CI:-}" ]; then rm -rf "$@"; fi
}

df -h . | tail -n 1 | awk '{ print "disk: " $4 " free" }'
run_suite build -DDUNVARROW_WERROR=ON
tidy build
smoke_fuzz
tidy build-fuzz
run_suite build-asan -DDUNVARROW_SANITIZE=ON -DDUNVARROW_BENCH=OFF -DDUNVARROW_WERROR=ON
tidy build-asan
thread_check
tidy build-tsan
