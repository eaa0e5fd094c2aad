#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two channels against one: the playback session plays a front-and-rear moment of two 1080p files
# for a minute with two seeks, with the front alone, with the rear in a corner and with the two
# side by side, each arrangement in a process of its own on the same X server; then the CPU and
# PSS of the two-channel runs as multiples of the one-channel run.
#
#   scripts/bench-channels.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-${TARVIK_BUILD_DIR:-build}}
SECONDS_PLAYED=${2:-60}
BENCH="$BUILD/bench/bench_gui_channels"

if [ -z "${TARVIK_BENCH_IN_X:-}" ]; then
  [ -x "$BENCH" ] || cmake --build "$BUILD" --target bench_gui_channels
  export TARVIK_BENCH_IN_X=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD" "$SECONDS_PLAYED"
fi

declare -A CPU PSS
for mode in one corner side; do
  out=$("$BENCH" "$mode" "$SECONDS_PLAYED" 2>/dev/null)
  echo "$out"
  CPU[$mode]=$(sed -n 's/.*: cpu \([0-9.]*\) s.*/\1/p' <<<"$out")
  PSS[$mode]=$(sed -n 's/.*pss max \([0-9]*\) kB.*/\1/p' <<<"$out")
done
for mode in corner side; do
  awk -v m="$mode" -v c="${CPU[$mode]}" -v c1="${CPU[one]}" -v p="${PSS[$mode]}" -v p1="${PSS[one]}" \
    'BEGIN { printf "%s: CPU %.2f x one channel, PSS %.2f x one channel\n", m, c / c1, p / p1 }'
done
