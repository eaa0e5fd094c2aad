#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Main-window benchmark. The in-process figures (start, double-click and seek to the first
# playback time, cost of one playback-clock tick; the start with one file; the start with a card
# of 5,000 recordings; the picture across a recording boundary) come from bench_gui_window;
# then the launch to a long trip's route drawn, against a GPS viewer. Then, as whole processes:
# the CPU time the player (with its web-engine processes) spends playing the demo card's 1080p
# recording, map (OpenStreetMap page, offline) and G-sensor chart shown, against
# the stock command-line player on the same file; and the resident memory of the player and of
# its web-engine processes while playing.
#
#   scripts/bench-window.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-${TARVIK_BUILD_DIR:-build}}
RUNS=${2:-3}

if [ -z "${TARVIK_BENCH_IN_X:-}" ]; then
  cmake --build "$BUILD" --target tarvik tarvik-cli bench_gui_window mkcard >/dev/null
  export TARVIK_BENCH_IN_X=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD" "$RUNS"
fi

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
chmod 755 "$TMP"
CARD="$TMP/card"
"$BUILD/tools/mkcard/mkcard" "$CARD" >/dev/null
chmod -R a+rX "$CARD"
FILE="$CARD/DCIM/100MEDIA/FILE0007.MP4"   # 1920x1080, 10 s

"$BUILD/bench/bench_gui_window" "$CARD" 2>/dev/null
# Fresh processes: the start with one recording (as `tarvik FILE`), and with a card of 5,000.
for i in $(seq "$RUNS"); do
  "$BUILD/bench/bench_gui_window" --start "$CARD/DCIM/100MEDIA/FILE0007.MP4" 2>/dev/null
done
"$BUILD/bench/bench_gui_window" --big-card 5000 2>/dev/null
# Playing on over the first recording boundary of the card: the darkest picture shown and the
# oldest one (how long the screen kept one picture).
"$BUILD/bench/bench_gui_window" --boundary "$CARD" 2>/dev/null

# From the launch to the whole route of a trip of 120 one-minute recordings drawn on the map,
# against a GPS viewer (viking) launched on the same trip exported as GPX, to its track drawn.
# The player says when the page has drawn the route (bench_gui_window --trip-route); the viewer
# is watched: its window is captured every ~30 ms until the track's colour shows in the map
# area, and the moment is taken half-way between that capture and the one before.
TRIP="$TMP/trip"
"$BUILD/bench/bench_gui_window" --write-trip-card "$TRIP" 120
mkdir -p "$TMP/gpx"
"$BUILD/src/cli/tarvik-cli" export --format gpx --trip --out "$TMP/gpx" "$TRIP" >/dev/null 2>&1
GPX=$(ls "$TMP"/gpx/*.GPX | head -n 1)
now_ms() { date +%s%3N; }
route=()
for i in $(seq 0 "$RUNS"); do   # run 0 warms the caches
  t0=$(now_ms)
  at=$("$BUILD/bench/bench_gui_window" --trip-route "$TRIP" 120 2>/dev/null |
       awk '/^route drawn at/ {print $4}')
  [ "$i" -gt 0 ] && route+=("$((at - t0))")
done
viewer=()
if command -v viking >/dev/null; then
  mkdir -p "$TMP/viking/viking" && touch "$TMP/viking/viking/viking.ini"  # no first-run question
  for i in $(seq 0 "$RUNS"); do
    t0=$(date +%s.%N)
    XDG_CONFIG_HOME="$TMP/viking" HOME="$TMP" viking "$GPX" >/dev/null 2>&1 &
    pid=$!
    ms=$(python3 - "$t0" "$pid" <<'PY'
import subprocess, sys, time
t0, pid = float(sys.argv[1]), sys.argv[2]
def run(*a):
    return subprocess.run(a, capture_output=True).stdout
wid = None
while not wid and time.time() - t0 < 30:
    ids = run("xdotool", "search", "--onlyvisible", "--pid", pid).split()
    wid = ids[-1].decode() if ids else None
before = time.time()
while time.time() - t0 < 30:
    at = time.time()
    geometry = run("xdotool", "getwindowgeometry", wid).decode().split()
    w, h = map(int, geometry[geometry.index("Geometry:") + 1].split("x"))
    rgb = run("import", "-window", wid, "-depth", "8", "rgb:-")
    green = 0
    if len(rgb) == 3 * w * h:
        # The map is right of the layer list and between the tool bar and the status bar.
        for y in range(h // 5, h * 9 // 10, 2):
            row = rgb[3 * (y * w + w * 2 // 5):3 * (y * w + w)]
            for x in range(0, len(row), 6):
                r, g, b = row[x], row[x + 1], row[x + 2]
                if g > 90 and g > r + 50 and g > b + 50:
                    green += 1
    if green > 100:
        print(round(((before + at) / 2 - t0) * 1000))
        break
    before = at
PY
)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$i" -gt 0 ] && viewer+=("$ms")
  done
fi
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
RM=$(median "${route[@]}")
echo "launch to the route of a 120-recording trip drawn: player ${route[*]} ms (median $RM)"
if [ ${#viewer[@]} -gt 0 ]; then
  VM=$(median "${viewer[@]}")
  echo "launch to the same trip's GPX drawn: viking ${viewer[*]} ms (median $VM)"
  awk -v a="$RM" -v r="$VM" 'BEGIN { printf "ratio player/viking: %.2f\n", a / r }'
else
  echo "viking is not installed (scripts/install-deps.sh installs it): no comparison"
fi

# CPU ticks (user + system) of a process and all its descendants, and their resident sizes.
descendants() { local p; for p in $(ps -o pid= --ppid "$1"); do echo "$p"; descendants "$p"; done; }
ticks() {
  local total=0 p
  for p in "$1" $(descendants "$1"); do
    [ -r "/proc/$p/stat" ] || continue
    total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat")))
  done
  echo "$total"
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
HZ=$(getconf CLK_TCK)

# CPU seconds a command spends between two moments of its playback (seconds after its start).
cpu_window() {
  local from=$1 to=$2; shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$from"
  local a; a=$(ticks "$pid")
  sleep "$((to - from))"
  local b; b=$(ticks "$pid")
  if [ -n "${MEASURE_RSS:-}" ]; then
    local web=0 p
    for p in $(descendants "$pid"); do web=$((web + $(rss_kb "$p"))); done
    echo "resident: player $(( $(rss_kb "$pid") / 1024 )) MB, web-engine processes $((web / 1024)) MB" >&2
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v t=$((b - a)) -v hz="$HZ" 'BEGIN { printf "%.2f", t / hz }'
}

export XDG_CONFIG_HOME="$TMP/config" XDG_DATA_HOME="$TMP/data" XDG_CACHE_HOME="$TMP/cache"
mkdir -p "$XDG_CONFIG_HOME/TarvikPlayer"
printf '[UI]\nMAP=2\nMAP_ENABLE=1\nGSNR_ENABLE=1\n[WINPOS]\nLEFT=0\nTOP=0\nRIGHT=1536\nBOTTOM=864\n' \
  > "$XDG_CONFIG_HOME/TarvikPlayer/Tarvik.ini"

# The stock player refuses to run as root: run it as "nobody" with a readable X cookie.
CVLC=(cvlc --play-and-exit --ignore-config)
if [ "$(id -u)" -eq 0 ]; then
  cp "${XAUTHORITY:?}" "$TMP/xauth" && chmod 644 "$TMP/xauth"
  CVLC=(setpriv --reuid=nobody --regid=nogroup --clear-groups
        env HOME="$TMP" XAUTHORITY="$TMP/xauth" "${CVLC[@]}")
fi

# Six seconds in the middle of the ten-second recording: the player needs about two seconds to
# bring up its window and web engine before playback starts, the stock player well under one.
app=() ; ref=()
for i in $(seq "$RUNS"); do
  if [ "$i" -eq 1 ]; then export MEASURE_RSS=1; else unset MEASURE_RSS; fi
  app+=("$(cpu_window 3 9 "$BUILD/src/app/tarvik" "$FILE")")
  unset MEASURE_RSS
  ref+=("$(cpu_window 1 7 "${CVLC[@]}" "$FILE")")
done
A=$(median "${app[@]}"); R=$(median "${ref[@]}")
echo "CPU seconds over 6 s of 1080p playback: player ${app[*]} (median $A), cvlc ${ref[*]} (median $R)"
awk -v a="$A" -v r="$R" 'BEGIN { printf "ratio player/cvlc: %.3f\n", a / r }'
