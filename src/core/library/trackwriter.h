// What the track writers (GPX, CSV) share: the fixes of one recording as they leave the
// program, the reading of a fix's own time, and the writer interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"

// The fixes of one recording, in stored order.
struct TrackRecording {
  std::string name;  // the recording's file name, UTF-8 as far as the card allows
  std::vector<GpsInfo> fixes;
  // The fixes carry UTC (the MP4 GPS track) rather than the camera's local time (gps0 blocks).
  bool utcTimes = false;
  // From the recording's GPS parameters. Above 1 the stored times repeat within a second, and
  // the writers give each fix its milliseconds.
  unsigned fixesPerSecond = 1;
};

// A fix as the writers see it.
struct TrackPoint {
  size_t index = 0;     // position among the recording's fixes
  bool valid = false;   // valid bit set and coordinates on Earth: a point of the track
  double latitude = 0;  // decimal degrees; meaningful only when valid
  double longitude = 0;
  int altitude = 0;  // metres
  int speedKmh = 0;
  int headingDeg = 0;  // as stored: 2-degree units times 2, so up to 510 on a corrupt fix
  bool hasTime = false;
  int64_t utc = 0;  // seconds since 1970, when hasTime
  // The fix's place within that second (0-999), or -1 when times are whole seconds.
  int milliseconds = -1;
};

// The UTC time of a fix, from its own date and time read the way the readers read it for the
// start time: gps0 records hold the camera's local wall-clock time (year - 2000, month 1-12),
// converted with the local zone rules; the MP4 GPS track holds UTC (year - 1900 or - 1970,
// month 0-11). False for an undated fix (year 0) and for a date the readers would refuse.
bool FixUtcTime(const GpsInfo& fix, bool utcTimes, int64_t& utc);

// FixUtcTime with a memo of the last minute converted. Converting local time asks the zone
// rules on every call (and the C library looks at the zone file each time), while a track holds
// hundreds of fixes a minute. Keep one per document: a change of TZ is not seen while it lives.
class CFixClock {
 public:
  bool UtcTime(const GpsInfo& fix, bool utcTimes, int64_t& utc);

 private:
  bool m_bValid = false;
  bool m_bUtcTimes = false;
  uint8_t m_abyMinute[5] = {};  // year, month, day, hour, minute as stored
  int64_t m_llMinuteUtc = 0;    // UTC of second 0 of that minute
};

TrackPoint MakeTrackPoint(const GpsInfo& fix, size_t index, bool utcTimes, CFixClock& clock);

// The millisecond within its stored second of each fix, for a track of fixesPerSecond fixes a
// second; empty at 1 or less (whole seconds). The camera stamps whole seconds, so the fixes of
// one second are spaced 1000 / rate ms apart from .000. A recording that starts within a
// second holds only that second's last fixes: a short first run ends at the second's end, so
// that a trip's recordings that share a second still follow each other in time. A second with
// more fixes than the rate spreads them evenly rather than running into the next second.
std::vector<int> FixMilliseconds(const std::vector<GpsInfo>& fixes, unsigned fixesPerSecond);

// The UTC time of a point as ISO 8601 ("2026-06-12T10:00:00Z", or with milliseconds
// "2026-06-12T10:00:00.100Z"); nothing for a point without time.
void AppendPointTime(std::string& out, const TrackPoint& point);

// Writes one document as text: Begin, then AddRecording for each recording in order, then End.
// Each call appends its part to out, so the caller decides when text goes to the file.
class CTrackWriter {
 public:
  virtual ~CTrackWriter() = default;
  // title: the track's name (a recording's file name, or the names of a trip's first and last).
  virtual void Begin(std::string& out, const std::string& title) = 0;
  virtual void AddRecording(std::string& out, const TrackRecording& recording) = 0;
  virtual void End(std::string& out) = 0;
  // Track points written since Begin.
  size_t GetPointCount() const { return m_nPoints; }

 protected:
  size_t m_nPoints = 0;
  CFixClock m_clock;  // renewed by Begin
};
