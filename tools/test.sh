#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build (build/) and an
# AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/). In between, the fuzz targets
# are built with clang and run briefly, so they keep compiling and keep working. Last, the
# foundation's and the application's tests, where the engine's threads run, are built alone
# with ThreadSanitizer (build-tsan/) and run, each as one process.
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

smoke_fuzz() {
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DDUNVARROW_FUZZ=ON \
    -DDUNVARROW_TESTS=OFF -DDUNVARROW_BENCH=OFF
  cmake --build build-fuzz -j"$jobs"
  local scratch target name seeds length seed
  # What a target writes goes into the scratch folder too (its temporary folder), removed at the
  # end, after a failure as well.
  scratch=$(mktemp -d)
  for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    target=$(realpath "$target")
    # A target's committed seeds (fuzz/corpus/<source name>) start its run, whole.
    name=$(basename "$target")
    name=${name#fuzz_}
    seeds=()
    length=1024
    for seed in "$PWD/fuzz/corpus/$name"/*; do
      [ -f "$seed" ] || continue
      seeds+=("$seed")
      if [ "$(stat -c %s "$seed")" -gt "$length" ]; then length=$(stat -c %s "$seed"); fi
    done
    echo "fuzzing $(basename "$target") for 5 s"
    if ! (cd "$scratch" && TMPDIR="$scratch" DUNVARROW_HOME="$scratch/home" \
          SDL_VIDEODRIVER=offscreen "$target" -max_total_time=5 -max_len="$length" \
          ${seeds[0]+-seed_inputs="$(IFS=,; echo "${seeds[*]}")"} \
          >/dev/null 2>"$scratch/log"); then
      cat "$scratch/log"
      rm -rf "$scratch"
      exit 1
    fi
  done
  rm -rf "$scratch"
}

thread_check() {
  cmake -S . -B build-tsan -G Ninja -DDUNVARROW_TSAN=ON -DDUNVARROW_BENCH=OFF
  cmake --build build-tsan -j"$jobs" --target tsan_check
}

run_suite build
smoke_fuzz
run_suite build-asan -DDUNVARROW_SANITIZE=ON -DDUNVARROW_BENCH=OFF
thread_check
