// SPDX-License-Identifier: GPL-3.0-or-later
// Where playback stands in its recording and in its trip, and the clock time of the frame: the
// numbers behind the window's time read-outs and trip timeline, as pure functions of the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/library/starttime.h"

class CVideoMountMgr;

// One recording on its trip's timeline: the trip's earlier recordings end to end.
struct TripSegment {
  int iRecording = -1;    // library index
  int64_t llStartMs = 0;  // where it begins on the trip's timeline
  int64_t llLengthMs = 0;
};

// The recordings of trip group in order; empty for a trip that does not exist.
std::vector<TripSegment> TripSegments(const CVideoMountMgr& library, int group);

// Playback at ms in recording index, seen from its recording and its trip.
struct TripClock {
  bool valid = false;  // false for an index that does not exist
  int iGroup = -1;
  int nTripRecordings = 0;
  int64_t llRecordingMs = 0;  // held inside 0 .. the recording's length
  int64_t llRecordingLengthMs = 0;
  int64_t llTripMs = 0;
  int64_t llTripLengthMs = 0;
  // The clock time of the frame: the recording's start plus the position, ms since 1970 UTC;
  // kNoStartTime when the recording has no start time.
  int64_t llFrameUtcMs = kNoStartTime;
};

TripClock TripClockAt(const CVideoMountMgr& library, int index, int64_t ms);

// A span as the read-outs write it: "m:ss" below an hour, "h:mm:ss" from one; whole seconds,
// cut (not rounded) so that a position never reads past the length it runs to. Negative
// spans read as 0.
std::string SpanText(int64_t ms);

// "0:04 / 0:10": a position and the length it runs to.
std::string PositionOfLengthText(int64_t positionMs, int64_t lengthMs);
