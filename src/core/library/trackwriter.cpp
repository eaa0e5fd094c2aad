#include "library/trackwriter.h"

#include <cstring>

#include "commonutil.h"
#include "recording/timeutil.h"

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

TrackPoint MakeTrackPoint(const GpsInfo& fix, size_t index, bool utcTimes, CFixClock& clock) {
  TrackPoint p;
  p.index = index;
  double latitude = fix.dblLatitude;
  double longitude = fix.dblLongitude;
  p.valid = (fix.byValid & 1) && LatLonToDegrees(latitude, longitude);
  if (p.valid) {
    p.latitude = latitude;
    p.longitude = longitude;
  }
  p.altitude = fix.iAltitude;
  p.speedKmh = fix.usSpeed;
  p.headingDeg = fix.byDirection * 2;
  p.hasTime = clock.UtcTime(fix, utcTimes, p.utc);
  return p;
}
