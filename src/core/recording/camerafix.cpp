// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/camerafix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/commonutil.h"
#include "core/recording/timeutil.h"

bool FixUtcTime(const GpsInfo& fix, bool utcTimes, int64_t& utc) {
  if (fix.byYear == 0) return false;
  if (utcTimes) {
    int year = fix.byYear + 1900;
    if (year <= 1970) year = fix.byYear + 1970;
    if (!IsValidDateTime(year, fix.byMonth + 1, fix.byDay, fix.byHour, fix.byMinute, fix.bySecond))
      return false;
    utc = UtcRecordToLocalTime(fix);  // a time value is UTC seconds whatever its name says
    return true;
  }
  const int year = 2000 + fix.byYear;
  if (!IsValidDateTime(year, fix.byMonth, fix.byDay, fix.byHour, fix.byMinute, fix.bySecond))
    return false;
  utc = LocalTimeToTime(year, fix.byMonth, fix.byDay, fix.byHour, fix.byMinute, fix.bySecond);
  // mktime's -1 is also a real second (1969-12-31 23:59:59 UTC), but no camera date reads
  // back to it; treating it as a failure keeps "no time" from turning into that second.
  return utc != -1;
}

bool CFixClock::UtcTime(const GpsInfo& fix, bool utcTimes, int64_t& utc) {
  if (fix.byYear == 0 || fix.bySecond > 59) return false;
  const uint8_t minute[5] = {fix.byYear, fix.byMonth, fix.byDay, fix.byHour, fix.byMinute};
  // Zone changes fall on whole minutes, so every second of a minute is its second 0 plus the
  // seconds.
  if (!m_bValid || m_bUtcTimes != utcTimes || std::memcmp(minute, m_abyMinute, 5) != 0) {
    GpsInfo start = fix;
    start.bySecond = 0;
    m_bValid = FixUtcTime(start, utcTimes, m_llMinuteUtc);
    m_bUtcTimes = utcTimes;
    std::memcpy(m_abyMinute, minute, 5);
    if (!m_bValid) return false;
  }
  utc = m_llMinuteUtc + fix.bySecond;
  return true;
}

std::vector<int> FixMilliseconds(const std::vector<GpsInfo>& fixes, unsigned fixesPerSecond) {
  std::vector<int> milliseconds;
  if (fixesPerSecond <= 1) return milliseconds;
  milliseconds.resize(fixes.size(), 0);
  auto sameSecond = [](const GpsInfo& a, const GpsInfo& b) {
    return a.byYear == b.byYear && a.byMonth == b.byMonth && a.byDay == b.byDay &&
           a.byHour == b.byHour && a.byMinute == b.byMinute && a.bySecond == b.bySecond;
  };
  const size_t rate = fixesPerSecond;
  for (size_t begin = 0, end = 0; begin < fixes.size(); begin = end) {
    end = begin + 1;
    while (end < fixes.size() && sameSecond(fixes[begin], fixes[end])) ++end;
    const size_t run = end - begin;
    const size_t slots = std::max(run, rate);
    const size_t first = (begin == 0 && run < rate) ? rate - run : 0;
    for (size_t k = 0; k < run; ++k) {
      milliseconds[begin + k] = static_cast<int>((first + k) * 1000 / slots);
    }
  }
  return milliseconds;
}

namespace {
// Media time of item i of a block written at rate items a second, rounded to the millisecond.
// At a whole rate that divides a second (10 a second: 100 ms apart) the quotient is exact and
// needs no rounding.
class CItemClock {
 public:
  explicit CItemClock(double rate) : m_rate(rate) {
    if (rate >= 1 && rate <= 1000 && rate == std::floor(rate) && 1000 % static_cast<int>(rate) == 0)
      m_stepMs = 1000 / static_cast<int>(rate);
  }
  int64_t At(size_t i) const {
    return m_stepMs > 0 ? static_cast<int64_t>(i) * m_stepMs
                        : static_cast<int64_t>(std::llround(i * 1000.0 / m_rate));
  }

 private:
  double m_rate;
  int m_stepMs = 0;
};
}  // namespace

std::vector<TelemetryFix> DecodeCameraFixes(const std::vector<GpsInfo>& fixes, bool utcTimes,
                                            double fixesPerSecond) {
  const double rate = fixesPerSecond > 0 ? fixesPerSecond : 1;
  const std::vector<int> milliseconds = FixMilliseconds(fixes, static_cast<unsigned>(rate));
  CFixClock clock;
  const CItemClock media(rate);
  std::vector<TelemetryFix> out;
  out.reserve(fixes.size());
  for (size_t i = 0; i < fixes.size(); ++i) {
    const GpsInfo& raw = fixes[i];
    TelemetryFix f;
    f.timeMs = media.At(i);
    int64_t utc = 0;
    if (clock.UtcTime(raw, utcTimes, utc))
      f.utcMs = utc * 1000 + (milliseconds.empty() ? 0 : milliseconds[i]);
    double latitude = raw.dblLatitude, longitude = raw.dblLongitude;
    if (LatLonToDegrees(latitude, longitude)) {
      f.latitude = latitude;
      f.longitude = longitude;
    } else {
      f.latitude = f.longitude = NAN;
    }
    f.speedKmh = raw.usSpeed;
    f.headingDeg = raw.byDirection * 2.0;
    f.altitudeM = raw.iAltitude;
    f.valid = IsValidFix(raw);
    out.push_back(f);
  }
  return out;
}

std::vector<TelemetryFix> DecodeCameraMotion(const std::vector<GpsInfo>& fixes,
                                             double fixesPerSecond) {
  const CItemClock media(fixesPerSecond > 0 ? fixesPerSecond : 1);
  std::vector<TelemetryFix> out(fixes.size());
  for (size_t i = 0; i < fixes.size(); ++i) {
    const GpsInfo& raw = fixes[i];
    TelemetryFix& f = out[i];
    f.timeMs = media.At(i);
    f.latitude = f.longitude = NAN;
    f.speedKmh = raw.usSpeed;
    f.headingDeg = raw.byDirection * 2.0;
    f.valid = IsValidFix(raw);
  }
  return out;
}

std::vector<GSensorPoint> DecodeCameraSamples(const std::vector<GSensorSample>& samples,
                                              double range, double samplesPerSecond) {
  const double perCount = (range > 0 ? range : 8) / 128.0;
  const double rate = samplesPerSecond > 0 ? samplesPerSecond : 10;
  const CItemClock media(rate);
  std::vector<GSensorPoint> out;
  out.reserve(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const GSensorSample& s = samples[i];
    out.push_back({media.At(i), s.x * perCount, s.y * perCount, s.z * perCount});
  }
  return out;
}
