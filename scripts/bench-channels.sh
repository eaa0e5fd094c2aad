#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two channels against one: the playback session plays a front-and-rear moment of two 1080p files
# for a minute with two seeks, with the front alone, with the rear in a corner and with the two
# side by side, each arrangement in a process of its own on the same X server, in ROUNDS rounds
# (the memory other programs share with this one moves its PSS from run to run); then the CPU
# and PSS (its highest, and its mean over the minute) of the two-channel runs as multiples of
# the one-channel run of the same round, and the medians.
#
#   scripts/bench-channels.sh [build-dir] [seconds] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-${TARVIK_BUILD_DIR:-build}}
SECONDS_PLAYED=${2:-60}
ROUNDS=${3:-3}
BENCH="$BUILD/bench/bench_gui_channels"

if [ -z "${TARVIK_BENCH_IN_X:-}" ]; then
  [ -x "$BENCH" ] || cmake --build "$BUILD" --target bench_gui_channels
  export TARVIK_BENCH_IN_X=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD" "$SECONDS_PLAYED" "$ROUNDS"
fi

RATIOS=$(mktemp)
trap 'rm -f "$RATIOS"' EXIT
for round in $(seq "$ROUNDS"); do
  declare -A CPU PSS MEAN
  for mode in one corner side; do
    out=$("$BENCH" "$mode" "$SECONDS_PLAYED" 2>/dev/null)
    echo "$out"
    CPU[$mode]=$(sed -n 's/.*: cpu \([0-9.]*\) s.*/\1/p' <<<"$out")
    PSS[$mode]=$(sed -n 's/.*pss max \([0-9]*\) kB.*/\1/p' <<<"$out")
    MEAN[$mode]=$(sed -n 's/.*, mean \([0-9]*\) kB.*/\1/p' <<<"$out")
  done
  for mode in corner side; do
    awk -v r="$round" -v m="$mode" -v c="${CPU[$mode]}" -v c1="${CPU[one]}" -v p="${PSS[$mode]}" \
      -v p1="${PSS[one]}" -v a="${MEAN[$mode]}" -v a1="${MEAN[one]}" \
      'BEGIN { printf "round %d %s: CPU %.2f x one channel, PSS %.2f x one channel (mean PSS %.2f x)\n", r, m, c / c1, p / p1, a / a1 }' |
      tee -a "$RATIOS"
  done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for mode in corner side; do
  cpu=$(grep " $mode: " "$RATIOS" | awk '{ print $5 }' | median)
  pss=$(grep " $mode: " "$RATIOS" | awk '{ print $10 }' | median)
  mean=$(grep " $mode: " "$RATIOS" | awk '{ print $16 }' | median)
  echo "median $mode: CPU $cpu x one channel, PSS $pss x one channel (mean PSS $mean x; $ROUNDS rounds)"
done
