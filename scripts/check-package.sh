#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A maintainer's check of the Debian packages, from the sources to a purge on a fresh system:
# builds the source package, builds the binary packages from it twice (in two folders, at two
# times) and compares them, runs lintian and the AppStream validator, installs both packages into
# a fresh Debian 12 made by debootstrap, reads the demo card there with tarvik-cli, asks tarvik
# its version, plays the card under Xvfb as a normal user for 5 s, purges the packages and lists
# what is left. One line per check: "PASS name: ..." or "FAIL name: ...".
#
# Needs root (debootstrap, chroot) and the network to the Debian mirror. Not part of ./test.sh.
#   TARVIK_CHECK_DIR   work folder (default: a new one under /var/tmp; kept for inspection)
#   TARVIK_MIRROR      Debian mirror for debootstrap (default: debootstrap's own)
set -uo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: run as root (debootstrap and chroot need it)" >&2
  exit 2
fi
for tool in dpkg-buildpackage dh lintian appstreamcli debootstrap xvfb-run cmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-package: $tool is missing; scripts/install-deps.sh installs it" >&2
    exit 2
  fi
done

WORK=${TARVIK_CHECK_DIR:-$(mktemp -d /var/tmp/tarvik-check.XXXXXX)}
mkdir -p "$WORK"
LOG=$WORK/log
mkdir -p "$LOG"
VERSION=$(dpkg-parsechangelog -l debian/changelog -S Version)
ARCH=$(dpkg --print-architecture)
failures=0

pass() { echo "PASS $1: $2"; }
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}
# Runs a step with its output in $LOG/NAME.log; the last lines go with a failure.
step() {
  local name=$1
  shift
  if "$@" >"$LOG/$name.log" 2>&1; then return 0; fi
  tail -n 15 "$LOG/$name.log" | sed 's/^/    /'
  return 1
}

# --- The source package, from the files a clone holds (tracked and new, not ignored) --------
SOURCE_DIR=$WORK/source/tarvik-$VERSION
rm -rf "$WORK/source" && mkdir -p "$SOURCE_DIR"
git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$SOURCE_DIR"
DSC=$WORK/source/tarvik_$VERSION.dsc
if (cd "$SOURCE_DIR" && step source dpkg-buildpackage -S -us -uc -d) && [ -f "$DSC" ]; then
  pass source "$(basename "$DSC") and $(basename "$WORK"/source/tarvik_"$VERSION".tar.*)"
else
  fail source "dpkg-buildpackage -S failed (log: $LOG/source.log)"
  exit 1
fi

# --- Two builds of it: different folders, different times, different umask ----------------
build_from_source() {
  local name=$1 folder=$2
  rm -rf "$folder" && mkdir -p "$folder"
  dpkg-source -x "$DSC" "$folder/tarvik-$VERSION" >"$LOG/$name-extract.log" 2>&1 &&
    (cd "$folder/tarvik-$VERSION" &&
      DEB_BUILD_OPTIONS="parallel=4" step "$name" dpkg-buildpackage -b -us -uc)
}
A=$WORK/a
B=$WORK/b/a/longer/path
if build_from_source build-a "$A"; then
  pass build "$(cd "$A" && ls ./*.deb | sed 's|^\./||' | tr '\n' ' ')"
else
  fail build "dpkg-buildpackage -b failed (log: $LOG/build-a.log)"
  exit 1
fi
if (umask 0002 && build_from_source build-b "$B"); then
  differ=()
  for deb in "$A"/*.deb; do
    cmp -s "$deb" "$B/$(basename "$deb")" || differ+=("$(basename "$deb")")
  done
  if [ ${#differ[@]} -eq 0 ]; then
    pass reproducible "$(ls "$A"/*.deb | wc -l) packages identical, built in $A and $B"
  else
    fail reproducible "differ: ${differ[*]}"
  fi
else
  fail reproducible "the second build failed (log: $LOG/build-b.log)"
fi

# --- Debian's and AppStream's tools ----------------------------------------------------------
cp "$DSC" "$WORK"/source/tarvik_"$VERSION".tar.* "$A/"
lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning,pedantic \
  "$A/tarvik_${VERSION}_$ARCH.changes" "$DSC" >"$LOG/lintian.log" 2>&1
status=$?
tags=$(grep -cE '^[EWP]: ' "$LOG/lintian.log")
infos=$(grep -cE '^I: ' "$LOG/lintian.log")
if [ $status -eq 0 ] && [ "$tags" -eq 0 ]; then
  pass lintian "source and binary packages, --pedantic: no errors, warnings or pedantic tags ($infos info tags)"
else
  fail lintian "$(grep -E '^[EWP]: ' "$LOG/lintian.log" | head -5 | tr '\n' ';')"
fi
META=$(find "$A/tarvik-$VERSION/debian/tarvik" -name '*.metainfo.xml' | head -1)
appstreamcli validate --pedantic --no-net --no-color "$META" >"$LOG/appstream.log" 2>&1
status=$?
if [ $status -eq 0 ] && ! grep -qE '^[EWP]: ' "$LOG/appstream.log"; then
  pass appstream "$(grep -E '^[EWIP]: ' "$LOG/appstream.log" | tr '\n' ' ')$(tail -1 "$LOG/appstream.log")"
else
  fail appstream "$(grep -E '^[EWP]: ' "$LOG/appstream.log" | tr '\n' ';')"
fi

# --- A fresh Debian 12 ---------------------------------------------------------------------
ROOT=$WORK/root
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null; done
}
trap cleanup EXIT
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
as_user() {
  chroot --userspec=driver:driver "$ROOT" env -i PATH=/usr/bin:/bin HOME=/home/driver \
    USER=driver LANG=C.UTF-8 "$@"
}

rm -rf "$ROOT"
if step debootstrap debootstrap --variant=minbase bookworm "$ROOT" ${TARVIK_MIRROR:-}; then
  pass debootstrap "Debian $(cat "$ROOT/etc/debian_version") minbase in $ROOT"
else
  fail debootstrap "debootstrap failed (log: $LOG/debootstrap.log)"
  exit 1
fi
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$ROOT/$m" && mounted+=("$ROOT/$m")
done
# The web engine's renderers share memory through /dev/shm, a mount of its own.
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$ROOT/dev/shm" && mounted+=("$ROOT/dev/shm")
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
in_root useradd --create-home --shell /bin/bash driver
# What the fresh system holds before the packages come, to tell afterwards what they left.
snapshot() {
  (cd "$ROOT" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp \
    -o -path ./var/cache/apt -o -path ./var/lib/apt/lists -o -path ./var/log -o -path ./root \
    -o -path ./var/cache/debconf -o -path ./var/lib/dpkg -o -path ./var/lib/apt \) -prune -o -print |
    sort)
}
snapshot >"$WORK/before.txt"
in_root dpkg-query -W -f='${Package}\n' | sort >"$WORK/packages-before.txt"
packages_before=$(wc -l <"$WORK/packages-before.txt")
kb_before=$(in_root dpkg-query -W -f='${Installed-Size}\n' | awk '{s += $1} END {print s}')

mkdir -p "$ROOT/tmp/debs"
cp "$A/tarvik_${VERSION}_$ARCH.deb" "$A/tarvik-cli_${VERSION}_$ARCH.deb" "$ROOT/tmp/debs/"
# The command line first, alone: it must come without Qt, the web engine and the playback
# engine, and read the card.
CARD=/home/driver/demo-card
"$A/tarvik-$VERSION/obj-$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tools/mkcard/mkcard" "$ROOT$CARD" \
  >"$LOG/mkcard.log" 2>&1
in_root chown -R driver:driver "$CARD"
if step install-cli in_root sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q /tmp/debs/tarvik-cli_${VERSION}_$ARCH.deb"; then
  cli_packages=$(($(in_root dpkg-query -W -f='${Package}\n' | wc -l) - packages_before))
  desktop=$(in_root dpkg-query -W -f='${Package}\n' | grep -E 'qt6|webengine|vlc|leaflet' | tr '\n' ' ')
  cli_scan=$(as_user tarvik-cli scan "$CARD" 2>&1 | head -1)
  if [ -z "$desktop" ] && [[ $cli_scan == *" recordings in "* ]]; then
    pass cli-alone "tarvik-cli alone: $cli_packages packages (FFmpeg's libraries and theirs), none of Qt, the web engine, libvlc or the map library; scan: $cli_scan"
  else
    fail cli-alone "tarvik-cli alone brings: ${desktop:-nothing of the desktop}; scan: $cli_scan"
  fi
else
  fail cli-alone "apt-get install of tarvik-cli alone failed (log: $LOG/install-cli.log)"
fi

if step install in_root sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q /tmp/debs/tarvik_${VERSION}_$ARCH.deb /tmp/debs/tarvik-cli_${VERSION}_$ARCH.deb"; then
  packages_after=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
  kb_after=$(in_root dpkg-query -W -f='${Installed-Size}\n' | awk '{s += $1} END {print s}')
  pass install "apt-get install ./tarvik_*.deb ./tarvik-cli_*.deb on the fresh system: $((packages_after - packages_before)) packages, +$(((kb_after - kb_before) / 1024)) MB (recommends included)"
else
  fail install "apt-get install failed (log: $LOG/install.log)"
  exit 1
fi

scan=$(as_user tarvik-cli scan "$CARD" 2>"$LOG/scan.err")
status=$?
if [ $status -eq 0 ] && echo "$scan" | head -1 | grep -qE '^[1-9][0-9]* recordings in [1-9][0-9]* trips'; then
  pass cli-scan "tarvik-cli scan $CARD: $(echo "$scan" | head -1)"
else
  fail cli-scan "status $status: $(echo "$scan" | head -1) $(head -2 "$LOG/scan.err")"
fi

version=$(as_user tarvik --version 2>&1)
if [ "$version" = "tarvik $VERSION" ]; then
  pass version "tarvik --version: $version"
else
  fail version "tarvik --version printed: $version"
fi

# Playing: Xvfb and a screenshot tool are the test's own, installed after the count above.
if step xvfb in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xauth x11-apps"; then
  rm -f "$ROOT/tmp/play.xwd"
  as_user sh -c "
    Xvfb :77 -screen 0 1600x1000x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
    xvfb=\$!
    for i in \$(seq 100); do [ -e /tmp/.X11-unix/X77 ] && break; sleep 0.1; done
    DISPLAY=:77 tarvik $CARD >/tmp/play.log 2>&1 &
    player=\$!
    sleep 5
    if kill -0 \$player 2>/dev/null; then alive=yes; else alive=no; fi
    DISPLAY=:77 xwd -root -silent >/tmp/play.xwd 2>/dev/null
    kill \$player 2>/dev/null; wait \$player; echo \"status=\$? alive=\$alive\" >/tmp/play.status
    kill \$xvfb 2>/dev/null; wait \$xvfb 2>/dev/null
  " >"$LOG/play.log" 2>&1
  cp "$ROOT/tmp/play.log" "$LOG/play-player.log" 2>/dev/null
  play_status=$(cat "$ROOT/tmp/play.status" 2>/dev/null)
  shot=""
  if [ -s "$ROOT/tmp/play.xwd" ] && command -v convert >/dev/null; then
    convert "xwd:$ROOT/tmp/play.xwd" "$WORK/play.png" 2>/dev/null &&
      shot=", screenshot $WORK/play.png ($(identify -format '%k' "$WORK/play.png") colours)"
  fi
  if [[ $play_status == *"alive=yes"* ]]; then
    pass play "tarvik $CARD as user driver under Xvfb: running after 5 s, ended by SIGTERM ($play_status)$shot"
  else
    fail play "the player did not last 5 s ($play_status): $(tail -3 "$LOG/play-player.log" | tr '\n' ' ')"
  fi
else
  fail play "Xvfb could not be installed (log: $LOG/xvfb.log)"
fi

# --- Purge, and what stays ------------------------------------------------------------------
if step purge in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tarvik tarvik-cli xvfb xauth x11-apps && DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q"; then
  in_root dpkg-query -W -f='${Package}\n' | sort >"$WORK/packages-after.txt"
  kept=$(comm -13 "$WORK/packages-before.txt" "$WORK/packages-after.txt" | tr '\n' ' ')
  snapshot >"$WORK/after.txt"
  comm -13 "$WORK/before.txt" "$WORK/after.txt" >"$WORK/left.txt"
  # New files that no installed package owns: what the removed packages left behind.
  cat "$ROOT"/var/lib/dpkg/info/*.list | sed 's|^|.|' | sort -u >"$WORK/owned.txt"
  comm -23 "$WORK/left.txt" "$WORK/owned.txt" | grep -v '^\./home/driver' >"$WORK/debris.txt"
  home_left=$(grep '^\./home/driver/[^/]*$' "$WORK/left.txt" | sed 's|^\./home/driver/||' | tr '\n' ' ')
  ours=$(grep -c '^tarvik' "$WORK/packages-after.txt")
  shipped_left=$(for deb in "$ROOT"/tmp/debs/*.deb; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done |
    grep -v '/$' | while read -r f; do [ -e "$ROOT/$f" ] && echo "$f"; done)
  detail="packages still there that the fresh system lacked: ${kept:-none}(still installed after autoremove); files no package owns: $(wc -l <"$WORK/debris.txt") $(head -6 "$WORK/debris.txt" | tr '\n' ' '); in the user's home: $home_left(lists in $WORK)"
  if [ "$ours" -eq 0 ] && [ -z "$shipped_left" ]; then
    pass purge "no package or file of tarvik left; $detail"
  else
    fail purge "$ours of our packages, shipped files left: $(echo "$shipped_left" | head -5 | tr '\n' ' '); $detail"
  fi
else
  fail purge "apt-get purge failed (log: $LOG/purge.log)"
fi

echo "check-package: $failures failed; work folder $WORK"
[ "$failures" -eq 0 ]
