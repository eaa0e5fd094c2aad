#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Playback engine benchmark: first-time latency of the wrapper, and the CPU time of playing a
# 1920x1080 30 fps 10 s H.264 clip through the wrapper against the stock command-line player
# (cvlc --play-and-exit) on the same clip, the same X server and the same video output.
#
#   scripts/bench-player.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-${TARVIK_BUILD_DIR:-build}}
RUNS=${2:-3}
BENCH="$BUILD/bench/bench_player"

if [ -z "${TARVIK_BENCH_IN_X:-}" ]; then
  [ -x "$BENCH" ] || cmake --build "$BUILD" --target bench_player
  export TARVIK_BENCH_IN_X=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD" "$RUNS"
fi

CLIP=$("$BENCH" make-clip)
echo "clip: $CLIP"

# The stock player refuses to run as root: run it as "nobody", with a copy of the clip and of
# the X cookie it can read. The wrapper plays the same copy.
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
chmod 755 "$TMP"
cp "$CLIP" "$TMP/clip.mp4" && chmod 644 "$TMP/clip.mp4"
CLIP="$TMP/clip.mp4"
CVLC=(cvlc --play-and-exit --ignore-config)
if [ "$(id -u)" -eq 0 ]; then
  cp "${XAUTHORITY:?}" "$TMP/xauth" && chmod 644 "$TMP/xauth"
  CVLC=(setpriv --reuid=nobody --regid=nogroup --clear-groups
        env HOME="$TMP" XAUTHORITY="$TMP/xauth" "${CVLC[@]}")
fi

# Which video output each one ends up with (both choose by the engine's own priorities).
vout() { grep -o 'using vout display module "[^"]*"' | tail -1 | cut -d'"' -f2; }
echo "video output: wrapper $(VLC_VERBOSE=2 "$BENCH" play "$CLIP" 2>&1 >/dev/null | vout)," \
     "cvlc $(VLC_VERBOSE=2 "${CVLC[@]}" "$CLIP" 2>&1 | vout)"

"$BENCH" latency "$CLIP" 6 2>/dev/null

# Whole-process CPU (user + system) from start to exit, engine start-up included for both.
cpu() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.2f", $1 + $2}'; }
wrap=() ; ref=()
for i in $(seq "$RUNS"); do
  wrap+=("$(cpu "$BENCH" play "$CLIP")")
  ref+=("$(cpu "${CVLC[@]}" "$CLIP")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
W=$(median "${wrap[@]}"); R=$(median "${ref[@]}")
echo "CPU seconds per 10 s clip: wrapper ${wrap[*]} (median $W), cvlc ${ref[*]} (median $R)"
awk -v w="$W" -v r="$R" 'BEGIN { printf "ratio wrapper/cvlc: %.3f\n", w / r }'
