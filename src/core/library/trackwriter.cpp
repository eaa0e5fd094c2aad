/*
 * Turns stored GPS fixes into the points and times that the track writers put out. MakeTrackPoint
 * checks the position and asks the document's clock for the time, and the clock calls FixUtcTime
 * only when the minute or the kind of time changes. Milliseconds are worked out separately over a
 * whole recording, because a fix's place in its second depends on its neighbours. AppendPointTime
 * finally joins both into text.
 */
#include "core/library/trackwriter.h"

#include <algorithm>
#include <cstring>

#include "core/commonutil.h"
#include "core/library/trackformat.h"
#include "core/recording/timeutil.h"

bool FixUtcTime(const GpsInfo& fix, bool utcTimes, int64_t& utc) {
  if (fix.byYear == 0) return false;
  if (utcTimes) {
    // Both year bases are told apart by the result: a stored 114 gives 2014 directly, while 44
    // gives 1944, which is too early, and so becomes 2014 from 1970.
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
  // The second is checked on its own because the memo converts second 0 only; a stored 75 would
  // otherwise be added and run into the next minute.
  if (fix.byYear == 0 || fix.bySecond > 59) return false;
  const uint8_t minute[5] = {fix.byYear, fix.byMonth, fix.byDay, fix.byHour, fix.byMinute};
  // Zone changes fall on whole minutes, so every second of a minute is its second 0 plus the
  // seconds.
  if (!m_bValid || m_bUtcTimes != utcTimes || std::memcmp(minute, m_abyMinute, 5) != 0) {
    GpsInfo start = fix;
    start.bySecond = 0;
    // A failed conversion leaves m_bValid false, so the next fix of that minute is tried again
    // instead of using a stale value.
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
  // LatLonToDegrees works on the local copies, so the fix keeps its stored coordinates and a
  // refused position leaves the point's at 0.
  p.valid = IsValidFix(fix) && LatLonToDegrees(latitude, longitude);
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
    // Only the recording's first run is moved to the end of its second. At rate 10, a first run of
    // 3 starts at slot 7 and gets 700, 800 and 900; a later run of 3 gets 0, 100 and 200. A run of
    // 12 uses 12 slots and ends at 11 * 1000 / 12 = 916.
    const size_t first = (begin == 0 && run < rate) ? rate - run : 0;
    for (size_t k = 0; k < run; ++k) {
      milliseconds[begin + k] = static_cast<int>((first + k) * 1000 / slots);
    }
  }
  return milliseconds;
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
