// SPDX-License-Identifier: GPL-3.0-or-later
// What the track writers (GPX, CSV) share: the fixes of one recording as they leave the
// program, the reading of a fix's own time, and the writer interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/recording/telemetryfix.h"

// The fixes of one recording, in stored order.
struct TrackRecording {
  std::string name;  // the recording's file name, UTF-8 as far as the card allows
  std::vector<TelemetryFix> fixes;
  // From the recording's GPS parameters. Above 1 the times are written with their
  // milliseconds.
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
  bool hasHeading = false;  // the layout gives one
  int headingDeg = 0;       // as stored, so up to 510 on a corrupt camera fix
  bool hasTime = false;
  int64_t utc = 0;  // seconds since 1970, when hasTime
  // The fix's place within that second (0-999), or -1 when times are whole seconds.
  int milliseconds = -1;
};

// The point a fix becomes; milliseconds stay -1 (whole seconds) for the writer to set.
TrackPoint MakeTrackPoint(const TelemetryFix& fix, size_t index);

// The fix's place within its UTC second (0-999), -1 without UTC.
int UtcMilliseconds(const TelemetryFix& fix);

// The point as a track file writes it: with milliseconds when the track has several fixes a
// second.
TrackPoint WrittenPoint(const TelemetryFix& fix, size_t index, unsigned fixesPerSecond);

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
};
