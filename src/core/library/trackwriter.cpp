// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/trackwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/commonutil.h"
#include "core/library/trackformat.h"

TrackPoint MakeTrackPoint(const TelemetryFix& fix, size_t index) {
  TrackPoint p;
  p.index = index;
  p.valid = fix.valid && std::isfinite(fix.latitude) && std::isfinite(fix.longitude);
  if (p.valid) {
    p.latitude = fix.latitude;
    p.longitude = fix.longitude;
  }
  p.altitude = std::isfinite(fix.altitudeM) ? static_cast<int>(std::lround(fix.altitudeM)) : 0;
  p.speedKmh = static_cast<int>(std::lround(fix.speedKmh));
  p.hasHeading = std::isfinite(fix.headingDeg);
  if (p.hasHeading) p.headingDeg = static_cast<int>(std::lround(fix.headingDeg));
  p.hasTime = HasUtc(fix);
  if (p.hasTime) p.utc = fix.utcMs >= 0 ? fix.utcMs / 1000 : -((999 - fix.utcMs) / 1000);
  return p;
}

int UtcMilliseconds(const TelemetryFix& fix) {
  if (!HasUtc(fix)) return -1;
  const int64_t rest = fix.utcMs % 1000;
  return static_cast<int>(rest < 0 ? rest + 1000 : rest);
}

TrackPoint WrittenPoint(const TelemetryFix& fix, size_t index, unsigned fixesPerSecond) {
  TrackPoint p = MakeTrackPoint(fix, index);
  if (fixesPerSecond > 1) p.milliseconds = UtcMilliseconds(fix);
  return p;
}

void AppendPointTime(std::string& out, const TrackPoint& point) {
  if (!point.hasTime) return;
  // The time is appended by the test itself; with whole seconds it is then already complete.
  if (!AppendUtcIso8601(out, point.utc) || point.milliseconds < 0) return;
  // "...:05Z" becomes "...:05.100Z".
  char fraction[6] = {'.',
                      static_cast<char>('0' + point.milliseconds / 100),
                      static_cast<char>('0' + point.milliseconds / 10 % 10),
                      static_cast<char>('0' + point.milliseconds % 10),
                      'Z',
                      0};
  out.replace(out.size() - 1, 1, fraction);
}
