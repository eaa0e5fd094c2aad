// SPDX-License-Identifier: GPL-3.0-or-later
// The start time of a recording, from the best source it has: the camera's own clock, the
// receiver's UTC of the first timed fix, the container's creation time, a date and time in the
// file name, and last the file's modification time.
#pragma once

#include <cstdint>
#include <string>

struct RecordingProbe;

inline constexpr int64_t kNoStartTime = INT64_MIN;

enum class StartSource : uint8_t { None, Camera, GpsFix, Container, FileName, FileTime };

// "camera", "gps", "container", "name", "file"; nullptr for None.
const char* StartSourceName(StartSource source);

// What a reader and the file system know of one recording; every time is ms since 1970 UTC,
// kNoStartTime where the source has none.
struct StartTimeInputs {
  int64_t cameraMs = kNoStartTime;  // the camera's own start time
  int64_t firstFixUtcMs = kNoStartTime;
  int64_t firstFixMediaMs = 0;        // media time of that fix
  int64_t creationMs = kNoStartTime;  // the container's creation time, converted from 1904
  std::string fileName;               // read as local time
  int64_t modifiedMs = kNoStartTime;
  int64_t nowMs = 0;  // what "in the future" is measured against
};

struct StartTime {
  int64_t ms = kNoStartTime;
  StartSource source = StartSource::None;
};

// The first source that applies. A container creation time is taken only when plausible:
// cameras without a clock leave 0 (1904) or write a 1970-based 0, and one from after nowMs
// (a day of zone slack allowed) is a clock gone wrong. A modification time before 2000 says
// nothing either.
StartTime ChooseStartTime(const StartTimeInputs& in);

// The inputs of a recording the readers probed (probe may be null for a file that is no
// readable recording: then only its name and modification time count), so every place that
// tells a recording's start tells the same one.
StartTimeInputs StartTimeInputsOf(const RecordingProbe* probe, const std::string& fileName,
                                  int64_t modifiedMs, int64_t nowMs);

// ISO 8601 UTC with milliseconds ("2026-01-01T11:00:00.250Z").
std::string FormatIsoUtc(int64_t ms);
