// SPDX-License-Identifier: GPL-3.0-or-later
// Telemetry in domain units, whatever layout a recording stores it in: what the readers give
// and what everything above them (playback, exports, incidents, clips, the map) works with.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// utcMs of a fix whose layout carries no date and time (or whose stored one is unusable).
inline constexpr int64_t kNoUtc = std::numeric_limits<int64_t>::min();

// One GPS fix.
struct TelemetryFix {
  int64_t timeMs = 0;      // media time, ms from the recording's start
  int64_t utcMs = kNoUtc;  // ms since 1970 UTC; kNoUtc when the layout has none
  // Degrees, north/east positive; NaN when the stored position cannot be read as one.
  double latitude = 0, longitude = 0;
  double speedKmh = 0;
  double headingDeg = NAN;  // NaN when the layout has none
  double altitudeM = NAN;
  bool valid = false;  // the receiver had a fix and the position lies on Earth
};

// One three-axis acceleration sample, in g.
struct GSensorPoint {
  int64_t timeMs = 0;  // media time
  double x = 0, y = 0, z = 0;
};

inline bool HasUtc(const TelemetryFix& fix) { return fix.utcMs != kNoUtc; }
// A heading a track may show: known and below a full turn.
inline bool HasHeading(const TelemetryFix& fix) {
  return std::isfinite(fix.headingDeg) && fix.headingDeg >= 0 && fix.headingDeg < 360;
}
