// SPDX-License-Identifier: GPL-3.0-or-later
// Real recordings as the camera writes them: an ffmpeg clip (real picture and sound) with the
// camera's telemetry boxes after its movie box, so the readers, the library and the clip
// writer all see a genuine recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffmpegclip.h"
#include "recordingwriter.h"

namespace tarvik::test {

struct CameraTelemetry {
  std::vector<GpsInfo> fixes;
  uint8_t gpsRate = 1;
  std::vector<GSensorSample> samples;
  uint8_t gsensorRate = 10;
  uint8_t gsensorRange = 8;
};

// Dated, valid fixes along a straight road at `speedKmh`, `rate` per second, for `seconds`,
// starting at local time `start`.
std::vector<GpsInfo> StraightDrive(int seconds, int rate, int speedKmh, FixTime start);

// Writes clip (an MP4 from MakeClip, movie box last) plus the telemetry to path; throws
// std::runtime_error when the clip cannot be read or is not laid out as ffmpeg writes it.
void WriteCameraRecording(const std::string& path, const std::string& clip,
                          const CameraTelemetry& telemetry);

}  // namespace tarvik::test
