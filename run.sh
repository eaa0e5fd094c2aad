#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds (Release), makes the demo memory card and opens it in the player.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

# TARVIK_DEMO=two-channel writes and opens the card of a front-and-rear camera instead.
if [ "${TARVIK_DEMO:-}" = two-channel ]; then
  CARD=${TARVIK_DEMO_CARD:-demo-card-two-channel}
  MKCARD_ARGS=(--two-channel)
else
  CARD=${TARVIK_DEMO_CARD:-demo-card}
  MKCARD_ARGS=()
fi
if [ ! -d "$CARD/DCIM" ]; then
  echo "Writing the demo memory card to $CARD/ ..."
  build/tools/mkcard/mkcard "${MKCARD_ARGS[@]}" "$CARD"
fi

# The player opens the card as the open dialog's folder choice would and plays its first
# recording. Extra arguments go to the player (a card, folder or recording in place of the demo).
if [ $# -gt 0 ]; then
  exec build/src/app/tarvik "$@"
fi
exec build/src/app/tarvik "$CARD"
