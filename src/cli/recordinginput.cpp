// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/recordinginput.h"

#include <sys/stat.h>

#include <cstring>

#include "core/library/starttime.h"
#include "core/recording/parserfile.h"

RecordingInput ReadRecording(const std::string& path) {
  RecordingInput in;
  in.path = path;
  std::memset(&in.info, 0, sizeof in.info);
  in.probe = ProbeRecording(path);
  if (!in.probe.opened) {
    in.error = in.probe.error;
    return in;
  }
  in.readable = true;
  in.info = in.probe.info;
  if (in.probe.telemetry == "camera")
    in.result = in.probe.cameraResult;
  else
    in.result = in.probe.telemetry.empty() ? -1 : 0;
  return in;
}

int64_t RecordingStartMs(const RecordingInput& in, int64_t nowSeconds) {
  struct stat st {};
  const int64_t modifiedMs =
      ::stat(in.path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) * 1000 : kNoStartTime;
  const size_t slash = in.path.rfind('/');
  const std::string name = slash == std::string::npos ? in.path : in.path.substr(slash + 1);
  const StartTime start = ChooseStartTime(StartTimeInputsOf(
      in.probe.telemetry.empty() ? nullptr : &in.probe, name, modifiedMs, nowSeconds * 1000));
  return start.source == StartSource::None ? kNoUtc : start.ms;
}
