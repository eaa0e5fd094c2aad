#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player on a Wayland session whose environment asks Qt for Wayland (QT_QPA_PLATFORM=wayland):
# a headless weston with XWayland (Debian's weston and xwayland packages), the demo card played
# in it, and a screenshot of the whole output. Passes when the trace says the window runs
# through XWayland, the picture is a child window of the player's window (no top-level window of
# the engine's own) and the screenshot shows the moving picture's colours inside that area.
# Not part of ./test.sh.
#   scripts/check-wayland.sh [BUILD_DIR]     (default: build; the screenshot lands in BUILD_DIR)
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd) || exit 2
for tool in weston Xwayland weston-screenshooter xwininfo convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-wayland: $tool is missing; scripts/install-deps.sh installs it" >&2
    exit 2
  fi
done
TARVIK=$BUILD/src/app/tarvik
[ -x "$TARVIK" ] || { echo "check-wayland: build first ($TARVIK is missing)" >&2; exit 2; }

WORK=$(mktemp -d /tmp/tarvik-wayland.XXXXXX)
mkdir -m 700 "$WORK/run"
export XDG_RUNTIME_DIR=$WORK/run HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
export XDG_CACHE_HOME=$WORK/home/.cache
mkdir -p "$HOME"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
failures=0
pass() { echo "PASS $1: $2"; }
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

"$BUILD/tools/mkcard/mkcard" "$WORK/card" >/dev/null

weston --backend=headless-backend.so --use-pixman --width=1600 --height=1000 --xwayland \
  --debug --idle-time=0 --socket=wayland-tarvik >"$WORK/weston.log" 2>&1 &
pids+=($!)
if wait_for 100 grep -q "xserver listening on display" "$WORK/weston.log"; then
  display=$(grep -o "xserver listening on display :[0-9]*" "$WORK/weston.log" | grep -o ':[0-9]*$')
  pass weston "headless weston $(weston --version | awk '{print $2}') with XWayland on $display"
else
  fail weston "weston did not start with XWayland: $(tail -3 "$WORK/weston.log" | tr '\n' ' ')"
  exit 1
fi

QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-tarvik DISPLAY=$display \
  QT_LOGGING_RULES="tarvik.trace.debug=true" "$TARVIK" "$WORK/card" >"$WORK/tarvik.log" 2>&1 &
pids+=($!)
player=$!

if wait_for 300 grep -q "runs through XWayland" "$WORK/tarvik.log"; then
  pass trace "$(grep -o 'the session asks for.*' "$WORK/tarvik.log" | head -1)"
else
  fail trace "no XWayland line in the trace: $(grep -i wayland "$WORK/tarvik.log" | head -2 | tr '\n' ' ')"
fi

# The video host: the largest child window of the player's top-level window, the one the engine
# draws into; printed as "WxH +X+Y" (its size and its place on the output).
video_host() {
  DISPLAY=$display xwininfo -root -tree | awk '
    /"Tarvik Player"/ { top = 1; next }
    top && /"TarvikPlayer": \("tarvik"/ {
      if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+  \+-?[0-9]+\+-?[0-9]+/)) {
        split(substr($0, RSTART, RLENGTH), f, "  ")
        split(f[1], wh, /[x+]/)
        if (wh[1] * wh[2] > best) { best = wh[1] * wh[2]; host = wh[1] "x" wh[2] " " f[2] }
      }
    }
    END { if (host) print host }'
}
host_big() {
  local host
  host=$(video_host)
  [ -n "$host" ] && [ "${host%%x*}" -ge 200 ]
}
if wait_for 300 host_big; then
  read -r geometry origin <<<"$(video_host)"
  pass embedded "the picture is a ${geometry} child window of the player's window, at ${origin} on the output"
else
  fail embedded "no video host inside the player's window"
fi
if DISPLAY=$display xwininfo -root -tree | grep -qi '"VLC'; then
  fail separate "a window of the engine's own is open beside the player"
else
  pass separate "no top-level window of the engine's own"
fi

# Playing: the picture changes between two screenshots, inside the video host's area.
shoot() {
  (cd "$WORK" && rm -f wayland-screenshot-*.png &&
    WAYLAND_DISPLAY=wayland-tarvik weston-screenshooter >/dev/null 2>&1 &&
    mv wayland-screenshot-*.png "$1")
}
crop() { echo "${geometry}+$(echo "$origin" | cut -d+ -f2)+$(echo "$origin" | cut -d+ -f3)"; }
colours_in_host() { convert "$1" -crop "$(crop)" +repage -format '%k' info:; }
if [ -n "${geometry:-}" ]; then
  first=$WORK/first.png
  last=$BUILD/wayland-screenshot.png
  shoot "$first"
  changed() {
    shoot "$last" || return 1
    local diff
    diff=$(convert "$first" "$last" -crop "$(crop)" +repage -compose difference -composite \
      -format '%[fx:maxima]' info: 2>/dev/null | tail -1)
    [ -n "$diff" ] && [ "$diff" != "0" ]
  }
  if wait_for 100 changed && [ "$(colours_in_host "$last")" -gt 16 ]; then
    pass picture "$(colours_in_host "$last") colours in the video host's area, changing while it plays; screenshot $last"
  else
    fail picture "the video host's area shows no moving picture; screenshot $last"
  fi
fi

kill -0 "$player" 2>/dev/null && pass running "the player still runs" || fail running "the player ended: $(tail -3 "$WORK/tarvik.log" | tr '\n' ' ')"
echo "check-wayland: $failures failed (logs in $WORK)"
[ "$failures" -eq 0 ]
