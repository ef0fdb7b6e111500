#!/usr/bin/env bash
# Fails when a floor includes a header of a floor above it, naming each such include. The floors
# and their order are those of src/floors.txt, which the build reads too: a file belongs to the
# floor of the longest folder that holds it, an include to the floor of the longest folder its
# path starts with.
# Run by ctest; also usable alone: bash tools/check_layers.sh [source root [floors file]]
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
floors=$(realpath "${2:-$root/src/floors.txt}")
cd "$root/src"

awk '
  # The floors file: floor, library, folders.
  FNR == NR {
    if ($0 ~ /^[a-z]/) {
      order[$1] = ++floors
      name[floors] = $1
      for (i = 3; i <= NF; ++i) folder[$i] = $1
    }
    next
  }
  # The floor of a path: the longest declared folder that is a prefix of it.
  function floor_of(path,    best, f) {
    best = ""
    for (f in folder)
      if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best == "" ? "" : folder[best]
  }
  FNR == 1 { own = floor_of(FILENAME) }
  own != "" && /^[ \t]*#[ \t]*include[ \t]*"/ {
    path = $0
    sub(/^[^"]*"/, "", path)
    sub(/".*$/, "", path)
    target = floor_of(path)
    if (target != "" && order[target] > order[own]) {
      printf "src/%s:%d: includes %s: floor %s may not read floor %s\n", FILENAME, FNR, path, own, target
      failed = 1
    }
  }
  END { exit failed }
' "$floors" $(find . -name '*.h' -o -name '*.cpp' -o -name '*.pkg' | sed 's|^\./||' | sort) && {
  echo "floors: every include points down"
  exit 0
}
echo "A lower floor must not read a higher one: hand the value down, give it a plain record or a"
echo "narrow interface of its own floor, or move the code up."
exit 1
