// SPDX-License-Identifier: GPL-3.0-or-later
#include "tracecapture.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "core/trace.h"

namespace tarvik::test {
namespace {
std::mutex g_mutex;
std::string g_text;
void Sink(const char*, int, const std::string& text) {
  std::lock_guard lock(g_mutex);
  g_text += text;
}
}  // namespace

TraceCapture::TraceCapture() {
  Clear();
  SetTraceSink(&Sink);
}
TraceCapture::~TraceCapture() { SetTraceSink(nullptr); }
std::string TraceCapture::Text() const {
  std::lock_guard lock(g_mutex);
  return g_text;
}
void TraceCapture::Clear() {
  std::lock_guard lock(g_mutex);
  g_text.clear();
}

int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  // Years count from 1900 and months from 0: March 2024 becomes 124 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  const char* old = std::getenv("TZ");
  m_hadOld = old != nullptr;
  // Copied because setenv may invalidate the pointer from getenv.
  if (old) m_old = old;
  setenv("TZ", tz, 1);
  tzset();
}
ScopedTimeZone::~ScopedTimeZone() {
  if (m_hadOld)
    setenv("TZ", m_old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace tarvik::test
