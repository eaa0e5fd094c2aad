#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole
# test suite under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

# -jN sets the build's and the suite's parallel jobs (default: every processor).
JOBS=$(nproc)
for arg in "$@"; do
  case "$arg" in
    -j[0-9]*) JOBS=${arg#-j} ;;
    *) echo "usage: $0 [-jN]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
BUILD=build-asan
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=ON -DTARVIK_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS"
# System libraries loaded at run time (libvlc and its plug-ins) keep some memory until exit.
# The web engine's Chromium frees some objects with a sized delete of another size; that is
# inside the engine library, not in code built here.
# The leak check's walk of the threads' dynamic TLS blocks now and then meets an entry that is
# no address ("DTLS 24 at 0x0000000048a8-...") and faults in its own tracer ("Tracer caught
# signal 11") at the exit of a window test program: a fault of the sanitizer runtime, so it is
# not asked to follow __tls_get_addr.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:new_delete_type_mismatch=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
# Without a session bus, D-Bus forks its launcher from a process that already runs threads; under
# the sanitizers that child can spin for ever on an allocator lock another thread held at the fork
# (seen as map tests that time out). Point D-Bus at no bus instead, which it gives up on at once.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 900
