// SPDX-License-Identifier: GPL-3.0-or-later
// Collects the trace texts written while it is alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // All texts joined in order.
  std::string Text() const;
  bool Contains(const std::string& fragment) const { return Text().find(fragment) != std::string::npos; }
  void Clear();
};

// Seconds since 1970 of a UTC calendar time.
int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second);

// Sets TZ for the life of the object (POSIX zone strings need no zone database).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();

 private:
  std::string m_old;
  bool m_hadOld;
};

}  // namespace tarvik::test
