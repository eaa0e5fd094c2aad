// SPDX-License-Identifier: GPL-3.0-or-later
// Small recordings the readers accept, placed anywhere in a folder tree, for tests and
// benchmarks of the recording library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/library/videomountmgr.h"
#include "recordingwriter.h"

namespace tarvik::test {

// Writes a recording at path (folders created as needed), MP4/MOV/3GP or AVI by extension.
// start is the camera's local start time in seconds since 1970 (0: the recording has none);
// a RecordingSpec without fixes gets one valid, undated fix so that the readers accept it.
void WriteRecording(const std::string& path, int64_t start, uint32_t durationMs = 60000,
                    RecordingSpec recipe = {});

// Recording names per trip of an opened library, e.g. {{"A", "B"}, {"C"}}.
std::vector<std::vector<std::string>> TripFileNames(const CVideoMountMgr& library);

}  // namespace tarvik::test
