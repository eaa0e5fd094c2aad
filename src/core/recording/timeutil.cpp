// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/timeutil.h"

#include <ctime>

bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second) {
  return year > 1899 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

int64_t LocalTimeToTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

int64_t UtcRecordToLocalTime(const GpsInfo& record) {
  int year = record.byYear + 1900;
  if (year <= 1970) year = record.byYear + 1970;
  // The fix carries UTC; a time value is UTC seconds already, so no zone arithmetic belongs
  // here. timegm rolls an overlong day into the next month like the camera's own calendar.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = record.byMonth;  // stored 0-based
  tm.tm_mday = record.byDay;
  tm.tm_hour = record.byHour;
  tm.tm_min = record.byMinute;
  tm.tm_sec = record.bySecond;
  return static_cast<int64_t>(timegm(&tm));
}

std::string FormatLocalTime(int64_t time, const char* format) {
  std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return {};
  char text[128];
  size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}
