// SPDX-License-Identifier: GPL-3.0-or-later
// Writes tracks as GPX 1.1: one trk per document, one trkseg per recording, a trkpt per valid
// fix with elevation, UTC time (when the fix is dated) and speed and course in the common
// track-point extension that track viewers and converters read.
#pragma once

#include <string_view>

#include "core/library/trackwriter.h"

class CGpxWriter : public CTrackWriter {
 public:
  void Begin(std::string& out, const std::string& title) override;
  void AddRecording(std::string& out, const TrackRecording& recording) override;
  void End(std::string& out) override;
};

// One trkpt of a valid point, with time as its <time> text (none when time is empty). A clip's
// track writes its points with this too, timed by the clip's own clock, between CGpxWriter's
// Begin and End.
void AppendGpxPoint(std::string& out, const TrackPoint& point, std::string_view time);
