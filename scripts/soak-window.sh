#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the player's window with real X input for a while and prints its resident memory after
# each round, to show that what the gestures open and close is given back.
#   scripts/soak-window.sh [MINUTES]      (default 30; needs a build in build/)
# One round: five times F11 -> Escape (full window), I -> Escape (the incidents list), Right x3
# (seek on, over the recording's end), N (the next incident). The first line is the memory after
# start; each round names the recording playing at its end; the last line says how far the
# rounds stray from the first round.
set -euo pipefail
cd "$(dirname "$0")/.."
MINUTES=${1:-30}
BUILD=${TARVIK_BUILD_DIR:-build}

if [ -z "${TARVIK_SOAK_INNER:-}" ]; then
  exec env TARVIK_SOAK_INNER=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

WORK=$(mktemp -d)
trap 'kill "${APP:-}" "${WM:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache" \
  XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$HOME"
"$BUILD/tools/mkcard/mkcard" "$WORK/card" >/dev/null

openbox >/dev/null 2>&1 &
WM=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do sleep 0.2; done
"$BUILD/src/app/tarvik" "$WORK/card" >"$WORK/app.log" 2>&1 &
APP=$!
WID=""
until [ -n "$WID" ]; do
  sleep 0.5
  WID=$(xdotool search --pid "$APP" --onlyvisible 2>/dev/null | head -1 || true)
done
sleep 3  # the first recording starts after the folder's countdown
xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true

rss() { awk '/VmRSS/{print $2}' "/proc/$APP/status"; }
# The recording the engine has open: a 1080p one holds more decoded pictures than a 720p one.
playing() {
  ls -l "/proc/$APP/fd" 2>/dev/null | grep -o '[^/]*\.\(MP4\|MOV\|AVI\)$' | sort -u | tr '\n' ' '
}
key() { xdotool key "$1"; sleep 0.4; }
echo "start: $(( $(rss) / 1024 )) MB"
END=$(( $(date +%s) + MINUTES * 60 ))
round=0 first=0 low=0 high=0 sum=0
# The rounds that end on the recording round 1 ended on: memory compared like with like.
state="" same=0 sameLow=0 sameHigh=0
while [ "$(date +%s)" -lt "$END" ]; do
  for _ in 1 2 3 4 5; do
    key F11; key Escape; key i; key Escape; key Right; key Right; key Right; key n
  done
  round=$((round + 1))
  now=$(rss)
  shown=$(playing)
  if [ "$round" -eq 1 ]; then first=$now low=$now high=$now state=$shown sameLow=$now sameHigh=$now; fi
  if [ "$shown" = "$state" ]; then
    same=$((same + 1))
    [ "$now" -lt "$sameLow" ] && sameLow=$now
    [ "$now" -gt "$sameHigh" ] && sameHigh=$now
  fi
  [ "$now" -lt "$low" ] && low=$now
  [ "$now" -gt "$high" ] && high=$now
  sum=$((sum + now))
  echo "round $round: $(( now / 1024 )) MB  $shown"
done
# How far a lies above (or below) b, in per cent of b, to one decimal.
above() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (a - b) * 100 / b }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) * 100 / b }'; }
echo "after round 1: $(( first / 1024 )) MB; rounds 1-$round: $(( low / 1024 ))-$(( high / 1024 )) MB," \
  "mean $(( sum / round / 1024 )) MB; from round 1: +$(above "$high" "$first")% at most," \
  "-$(below "$low" "$first")% at least"
echo "rounds ending on ${state:-no recording}as round 1 did ($same): $(( sameLow / 1024 ))-$(( sameHigh / 1024 )) MB" \
  "(+$(above "$sameHigh" "$first")% / -$(below "$sameLow" "$first")% from round 1)"
