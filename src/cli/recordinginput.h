// Reading one recording for the command line: its reader's result and report, and the
// telemetry as the player reads it.
#pragma once

#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"

struct RecordingInput {
  std::string path;
  bool readable = false;  // the file could be opened at all
  std::string error;      // why not
  int result = -1;        // the reader's result
  VideoFileInfo info{};   // zero-filled where the reader did not fill it
};

RecordingInput ReadRecording(const std::string& path);
