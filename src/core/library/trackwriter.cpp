#include "library/trackwriter.h"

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

TrackPoint MakeTrackPoint(const GpsInfo& fix, size_t index, bool utcTimes) {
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
  p.hasTime = FixUtcTime(fix, utcTimes, p.utc);
  return p;
}
