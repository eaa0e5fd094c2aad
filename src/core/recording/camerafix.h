// SPDX-License-Identifier: GPL-3.0-or-later
// The camera's own packed records (gps0 blocks, the MP4 GPS track, gsen samples) turned into
// domain fixes and samples. Only the readers and tools that build such records use this.
#pragma once

#include <cstdint>
#include <vector>

#include "core/recording/gpsinfo.h"
#include "core/recording/telemetryfix.h"

// The UTC time of a packed fix from its own date and time, read the way the readers read it for
// the start time: gps0 records hold the camera's local wall-clock time (year - 2000, month
// 1-12), converted with the local zone rules; the MP4 GPS track holds UTC (year - 1900 or
// - 1970, month 0-11). False for an undated fix (year 0) and for a date the readers would refuse.
bool FixUtcTime(const GpsInfo& fix, bool utcTimes, int64_t& utc);

// FixUtcTime with a memo of the last minute converted. Converting local time asks the zone
// rules on every call (and the C library looks at the zone file each time), while a track holds
// hundreds of fixes a minute. A change of TZ is not seen while one lives.
class CFixClock {
 public:
  bool UtcTime(const GpsInfo& fix, bool utcTimes, int64_t& utc);

 private:
  bool m_bValid = false;
  bool m_bUtcTimes = false;
  uint8_t m_abyMinute[5] = {};  // year, month, day, hour, minute as stored
  int64_t m_llMinuteUtc = 0;    // UTC of second 0 of that minute
};

// The millisecond within its stored second of each fix, for a track of fixesPerSecond fixes a
// second; empty at 1 or less (whole seconds). The camera stamps whole seconds, so the fixes of
// one second are spaced 1000 / rate ms apart from .000. A recording that starts within a
// second holds only that second's last fixes: a short first run ends at the second's end, so
// that a trip's recordings that share a second still follow each other in time. A second with
// more fixes than the rate spreads them evenly rather than running into the next second.
std::vector<int> FixMilliseconds(const std::vector<GpsInfo>& fixes, unsigned fixesPerSecond);

// The packed fixes of one recording in domain units: fix i lies at i / rate s of media time
// (rounded to the millisecond), its UTC is its own stamp plus its FixMilliseconds place.
// Coordinates that are no place on Earth read as NaN; the heading is the stored one (2-degree
// units, so up to 510 on a corrupt record).
std::vector<TelemetryFix> DecodeCameraFixes(const std::vector<GpsInfo>& fixes, bool utcTimes,
                                            double fixesPerSecond);
// The same without positions (NaN), UTC (kNoUtc) and altitude (NaN): the fixes' motion only.
std::vector<TelemetryFix> DecodeCameraMotion(const std::vector<GpsInfo>& fixes,
                                             double fixesPerSecond);

// Packed samples in g (value * range / 128), sample i at i / rate s.
std::vector<GSensorPoint> DecodeCameraSamples(const std::vector<GSensorSample>& samples,
                                              double range, double samplesPerSecond);
