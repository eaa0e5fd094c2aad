// SPDX-License-Identifier: GPL-3.0-or-later
// A clip's own telemetry inside its MP4: the fixes and G-sensor samples of the spans it shows,
// in the camera's layout (the rate boxes, gps0 and gsen after the media data), so the clip
// opens in the player and in tarvik-cli with its track, speed and chart like a recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/incidents/incidentdetector.h"

struct ClipTelemetrySpan {
  const RecordingTelemetry* telemetry = nullptr;
  int64_t llOwnFromMs = 0, llOwnToMs = 0;  // of the recording's time, shown by the clip
  int64_t llClipAtMs = 0;                  // where llOwnFromMs lies in the clip
};

// The boxes to append after the clip's media data; empty when no span has telemetry. The clip
// takes the highest fix and sample rates of its spans (fixes at most 10 a second, as the
// camera's layout has them): a span of a lower rate holds each fix until the next one (as the
// camera does between fixes), a span of none writes no fix there.
std::string CameraTelemetryBoxes(const std::vector<ClipTelemetrySpan>& spans,
                                 int64_t clipDurationMs);
