// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one recording for the command line: its reader's result and report, and the
// telemetry as the player reads it.
#pragma once

#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"
#include "core/recording/telemetryreaders.h"

struct RecordingInput {
  std::string path;
  bool readable = false;  // the file could be opened at all
  std::string error;      // why not
  // The reader's result: the camera reader's for the camera's own layouts, 0 for a readable
  // recording of any other layout, -1 for a file that is no readable recording.
  int result = -1;
  VideoFileInfo info{};  // zero-filled where the reader did not fill it
  RecordingProbe probe;  // the layout and what the start time is made of
};

// The recording's start as the scan tells it (the library's chain of sources, down to the name
// and the modification time), ms since 1970 UTC; kNoUtc for none.
int64_t RecordingStartMs(const RecordingInput& in, int64_t nowSeconds);

RecordingInput ReadRecording(const std::string& path);
