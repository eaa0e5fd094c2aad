#!/usr/bin/env bash
# Installs what is missing, builds (Release), makes the demo memory card and runs the program on it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

CARD=${TARVIK_DEMO_CARD:-demo-card}
if [ ! -d "$CARD/DCIM" ]; then
  echo "Writing the demo memory card to $CARD/ ..."
  build/tools/mkcard/mkcard "$CARD"
fi

build/src/cli/tarvik-cli info "$CARD"/DCIM/*/*
