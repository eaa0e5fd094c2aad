#!/usr/bin/env bash
# Builds the reader fuzzers with clang and runs each one.
#   scripts/fuzz.sh smoke        a short run each (part of ./test.sh)
#   scripts/fuzz.sh long [SECS]  a longer run each (default 600 s)
set -euo pipefail
cd "$(dirname "$0")/.."

MODE=${1:-smoke}
case "$MODE" in
  smoke) SECS=${TARVIK_FUZZ_SECONDS:-20} ;;
  long) SECS=${2:-600} ;;
  *) echo "usage: $0 smoke|long [SECONDS]" >&2; exit 2 ;;
esac

BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_mp4reader fuzz_movreader fuzz_avireader fuzz-seeds \
  fuzz_tilestore

CORPUS="$BUILD/corpus"
"$BUILD/fuzz/fuzz-seeds" "$BUILD/seeds"
status=0
for reader in mp4 mov avi; do
  mkdir -p "$CORPUS/$reader" "$BUILD/crashes/$reader"
  echo "fuzz: ${reader} reader for ${SECS}s"
  if ! "$BUILD/fuzz/fuzz_${reader}reader" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=2048 \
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
exit $status
