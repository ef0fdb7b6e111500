#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it:
#   platform  includes nothing of the engine;
#   core      includes only itself and the platform;
#   the middle (properties ... ui) never includes the application (app).
# Run by ctest; also usable alone: bash tools/check_layers.sh [source root]
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root/src"

middle='properties|world|script|render|mesh|terrain|navigation|characters|effects|visuals|sound|ui'
failed=0
report() {
  local rule=$1 hits=$2
  if [ -n "$hits" ]; then
    echo "$rule:"
    printf '%s\n' "$hits"
    failed=1
  fi
}

report "src/platform includes the engine" \
  "$(grep -rnE "#include \"(core|app|$middle)/" platform || true)"
report "src/core includes a layer above it" \
  "$(grep -rnE "#include \"(app|$middle)/" core || true)"
report "the engine's middle includes the application" \
  "$(grep -rnE '#include "app/' $(echo "$middle" | tr '|' ' ') 2>/dev/null || true)"

if [ "$failed" -ne 0 ]; then
  echo "A lower layer must not read a higher one: push the value down, or move the code up."
  exit 1
fi
echo "layers: every include points down"
