#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the test suite, or the part of it the ctest arguments choose, N times over and prints one
# line per run and, at the end, every test that failed with how often:
#
#   scripts/soak-tests.sh 20 -L "app|map" -j"$(nproc)"
#
# The whole output of a run with failures is kept in $BUILD/soak/<start time>/run-K.log.
# TARVIK_BUILD_DIR names the build folder (default build). Exits 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/soak-tests.sh N [ctest arguments]" >&2
  exit 2
fi
RUNS=$1
shift
BUILD=${TARVIK_BUILD_DIR:-build}

# The window programs start X servers of their own; the player's tests draw on $DISPLAY.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$RUNS" "$@"
fi

LOGS=$BUILD/soak/$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$LOGS"
declare -A FAILED=()
BAD_RUNS=0
for ((run = 1; run <= RUNS; run++)); do
  log=$LOGS/run-$run.log
  start=$(date +%s)
  status=0
  ctest --test-dir "$BUILD" --output-on-failure "$@" >"$log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  summary=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  # ctest lists the failed tests as "  328 - Suite.Name (Failed)".
  mapfile -t names < <(sed -n '/^The following tests FAILED:/,$p' "$log" |
    sed -En 's/^[[:space:]]*[0-9]+ - ([^ ]+) \((.*)\)$/\1 (\2)/p')
  if [ "$status" -eq 0 ]; then
    printf 'run %d/%d: %s, %d s\n' "$run" "$RUNS" "${summary:-no tests}" "$seconds"
    rm -f "$log"
  else
    BAD_RUNS=$((BAD_RUNS + 1))
    printf 'run %d/%d: %s, %d s; FAILED: %s (log %s)\n' "$run" "$RUNS" \
      "${summary:-ctest ended with $status}" "$seconds" "${names[*]:-see the log}" "$log"
    for name in "${names[@]}"; do FAILED[$name]=$((${FAILED[$name]:-0} + 1)); done
  fi
done

if [ "$BAD_RUNS" -eq 0 ]; then
  rmdir "$LOGS"
  echo "$RUNS runs, no failure"
  exit 0
fi
echo "$RUNS runs, $BAD_RUNS with failures:"
for name in "${!FAILED[@]}"; do printf '  %s: %d of %d runs\n' "$name" "${FAILED[$name]}" "$RUNS"; done
exit 1
