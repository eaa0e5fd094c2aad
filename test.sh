#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, runs every test (under a virtual X display) and the fuzz smoke run.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

BUILD=${TARVIK_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release ${TARVIK_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600

scripts/fuzz.sh smoke
