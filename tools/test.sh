#!/usr/bin/env bash
# Installs what is missing, then builds and checks everything, each stage timed:
# - the game with its tools, data and benchmarks, as tools/play.sh builds it (build/), which a
#   compiler warning fails;
# - every test, in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/), which a
#   warning fails as well, with the plain build's demo data;
# - the fuzz targets, built with clang, AddressSanitizer and UndefinedBehaviorSanitizer (a warning
#   fails that build too) and run briefly, side by side, so they keep compiling and keep working;
# - the tests where the engine's threads run, with ThreadSanitizer (build-tsan/), in a few whole
#   processes (the target tsan_check).
# No test is tried again: one that fails once fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install.sh
jobs=$(nproc)

# stage <name> <command...>: runs a stage and says how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

# The checks' builds keep line tables only as debug information, enough for a sanitizer's report
# to name files and lines: full debug information of the tests' templates took nearly half of
# their compile time. OPTIMIZE may choose another level than -O2.
configure() {
  local folder=$1 flags="${OPTIMIZE:--O2} -g1 -DNDEBUG"
  shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" "$@" >"$folder.configure.log" 2>&1 ||
    { cat "$folder.configure.log"; return 1; }
  rm -f "$folder.configure.log"
}

# The game, its tools and data as tools/play.sh builds them, and the benchmarks.
plain_build() {
  configure build -DDUNVARROW_WERROR=ON
  cmake --build build -j"$jobs" --target dunvarrow dunvarrow_lightmap_agent dunvarrow_bench
}

# The sanitized tools would take many times as long as the plain build's to make the same data.
sanitized_tests() {
  configure build-asan -DDUNVARROW_SANITIZE=ON -DDUNVARROW_BENCH=OFF -DDUNVARROW_WERROR=ON \
    -DDUNVARROW_DEMO_DATA_FROM="$PWD/build"
  cmake --build build-asan -j"$jobs"
  (cd build-asan && ctest --output-on-failure -j"$jobs")
}

# One fuzz target for 3 s from its committed seeds (fuzz/corpus/<source name>), in a folder of its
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
        SDL_VIDEODRIVER=offscreen "$target" -max_total_time=3 -max_len="$length" \
        ${seeds[0]+-seed_inputs="$(IFS=,; echo "${seeds[*]}")"} >/dev/null 2>"$scratch/log"); then
    echo "fuzz target $(basename "$target") failed:"
    cat "$scratch/log"
    return 1
  fi
}

# At -O1, as fuzzing builds usually are: a fifth less to compile for runs of seconds.
fuzz_build() {
  OPTIMIZE=-O1 CC=clang-14 CXX=clang++-14 configure build-fuzz -DDUNVARROW_FUZZ=ON -DDUNVARROW_TESTS=OFF \
    -DDUNVARROW_BENCH=OFF -DDUNVARROW_WERROR=ON
  cmake --build build-fuzz -j"$jobs" --target fuzz_targets
}

# The targets run side by side, as many at a time as there are processors; the first failure
# ends the step, once the runs under way have ended. Everything they wrote is removed.
smoke_fuzz() {
  local scratch target failed=0 running=0
  scratch=$(mktemp -d)
  for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
      [ "$failed" = 0 ] || break
    fi
    echo "fuzzing $(basename "$target") for 3 s"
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

# It takes the plain build's demo data too.
thread_build() {
  configure build-tsan -DDUNVARROW_TSAN=ON -DDUNVARROW_BENCH=OFF \
    -DDUNVARROW_DEMO_DATA_FROM="$PWD/build" &&
    cmake --build build-tsan -j"$jobs" --target tsan_programs
}

# The fuzz runs go beside the thread-checking build, which only compiles: the fuzz targets run
# for fixed seconds whatever else the machine does, and nothing they do waits on the clock.
fuzz_beside_thread_build() {
  local fuzz_log status=0
  fuzz_log=$(mktemp)
  smoke_fuzz >"$fuzz_log" 2>&1 &
  local fuzzing=$!
  thread_build || status=$?
  wait "$fuzzing" || { cat "$fuzz_log"; status=1; }
  grep -c '^fuzzing' "$fuzz_log" | awk '{ print $1 " fuzz targets ran" }'
  rm -f "$fuzz_log"
  return "$status"
}

# Under CI the disk is shared with whatever else the machine holds, so each build folder goes as
# soon as nothing later needs it: the run then needs room for three builds at a time, not four.
tidy() {
  if [ -n "${CI:-}" ]; then rm -rf "$@"; fi
}

df -h . | tail -n 1 | awk '{ print "disk: " $4 " free" }'
echo "processors: $jobs"
stage "plain build" plain_build
stage "sanitized build and tests" sanitized_tests
tidy build-asan
stage "fuzz build" fuzz_build
stage "thread-checking build and fuzz runs" fuzz_beside_thread_build
tidy build-fuzz
# The thread checks' target makes its data again from the plain build's, which goes only then.
stage "thread checks" cmake --build build-tsan --target tsan_check
tidy build build-tsan
