#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzzers (the readers, the incident search) with clang and runs each one.
#   scripts/fuzz.sh smoke        a short run each (part of ./test.sh)
#   scripts/fuzz.sh long [SECS]  a longer run each (default 600 s)
set -euo pipefail
cd "$(dirname "$0")/.."

MODE=${1:-smoke}
# The telemetry layout readers get a few seconds each in the smoke run.
case "$MODE" in
  smoke) SECS=${TARVIK_FUZZ_SECONDS:-20}; LAYOUT_SECS=${TARVIK_FUZZ_LAYOUT_SECONDS:-4} ;;
  long) SECS=${2:-600}; LAYOUT_SECS=$SECS ;;
  *) echo "usage: $0 smoke|long [SECONDS]" >&2; exit 2 ;;
esac

BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_mp4reader fuzz_movreader fuzz_avireader \
  fuzz_freegpsreader fuzz_gpmfreader fuzz_cammreader fuzz_nmeareader fuzz_iso6709reader fuzz-seeds \
  fuzz_tilestore

CORPUS="$BUILD/corpus"
"$BUILD/fuzz/fuzz-seeds" "$BUILD/seeds"
status=0
for reader in mp4 mov avi freegps gpmf camm nmea iso6709; do
  case "$reader" in mp4|mov|avi) secs=$SECS ;; *) secs=$LAYOUT_SECS ;; esac
  mkdir -p "$CORPUS/$reader" "$BUILD/crashes/$reader"
  echo "fuzz: ${reader} reader for ${secs}s"
  if ! "$BUILD/fuzz/fuzz_${reader}reader" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD/crashes/$reader/" -print_final_stats=0 \
      "$CORPUS/$reader" "$BUILD/seeds/$reader" > "$BUILD/fuzz_${reader}.log" 2>&1; then
    echo "fuzz: the ${reader} reader failed; see $BUILD/fuzz_${reader}.log and $BUILD/crashes/$reader/" >&2
    tail -n 40 "$BUILD/fuzz_${reader}.log" >&2
    status=1
  else
    grep -E '^#[0-9]+.*DONE|Done [0-9]+ runs' "$BUILD/fuzz_${reader}.log" | tail -n 1 || true
  fi
done

# The offline map's tile requests: a few seconds in the smoke run (each hostile file may spend
# its query budget), the long run's time otherwise.
TILE_SECS=$SECS
[ "$MODE" = smoke ] && TILE_SECS=${TARVIK_FUZZ_TILE_SECONDS:-5}
mkdir -p "$CORPUS/tilestore" "$BUILD/crashes/tilestore"
TARVIK_FUZZ_WRITE_SEEDS="$BUILD/seeds/tilestore" "$BUILD/fuzz/fuzz_tilestore"
echo "fuzz: offline map tile requests for ${TILE_SECS}s"
if ! "$BUILD/fuzz/fuzz_tilestore" -max_total_time="$TILE_SECS" -timeout=15 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/crashes/tilestore/" -print_final_stats=0 \
    "$CORPUS/tilestore" "$BUILD/seeds/tilestore" > "$BUILD/fuzz_tilestore.log" 2>&1; then
  echo "fuzz: the tile requests failed; see $BUILD/fuzz_tilestore.log and $BUILD/crashes/tilestore/" >&2
  tail -n 40 "$BUILD/fuzz_tilestore.log" >&2
  status=1
else
  grep -E '^#[0-9]+.*DONE|Done [0-9]+ runs' "$BUILD/fuzz_tilestore.log" | tail -n 1 || true
fi

# The incident search over telemetry records: a few seconds in the smoke run.
INCIDENT_SECS=$SECS
[ "$MODE" = smoke ] && INCIDENT_SECS=${TARVIK_FUZZ_INCIDENT_SECONDS:-5}
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_incidents
mkdir -p "$CORPUS/incidents" "$BUILD/crashes/incidents"
echo "fuzz: incident search for ${INCIDENT_SECS}s"
if ! "$BUILD/fuzz/fuzz_incidents" -max_total_time="$INCIDENT_SECS" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/crashes/incidents/" -print_final_stats=0 \
    "$CORPUS/incidents" > "$BUILD/fuzz_incidents.log" 2>&1; then
  echo "fuzz: the incident search failed; see $BUILD/fuzz_incidents.log and $BUILD/crashes/incidents/" >&2
  tail -n 40 "$BUILD/fuzz_incidents.log" >&2
  status=1
else
  grep -E '^#[0-9]+.*DONE|Done [0-9]+ runs' "$BUILD/fuzz_incidents.log" | tail -n 1 || true
fi
exit $status
