#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the build, the tests, the benchmarks and the demo need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webchannel-dev
  qt6-tools-dev libgl-dev libxkbcommon-dev
  libvlc-dev vlc-plugin-base vlc-plugin-video-output vlc-bin
  libx11-dev libpng-dev libjpeg-dev
  libsodium-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg libxml2-utils
  libavformat-dev libavcodec-dev libavutil-dev
  xvfb xauth x11-utils
  locales
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk fonts-liberation2
  libjs-leaflet openbox gpsbabel python3 libimage-exiftool-perl
  dbus python3-pyatspi at-spi2-core xdotool
  dpkg-dev file lintian appstream desktop-file-utils librsvg2-bin man-db groff-base
  qt6-translations-l10n
  debhelper qt6-declarative-dev debootstrap weston xwayland imagemagick
  libxcb1-dev
  strace
  viking  # only scripts/bench-window.sh: the GPS viewer the map's start is compared with
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A comma-decimal locale lets the tests prove that number formatting ignores the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
