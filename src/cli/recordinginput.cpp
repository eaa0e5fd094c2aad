#include "cli/recordinginput.h"

#include <cstring>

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

int64_t RecordingStartMs(const RecordingProbe& probe, int64_t nowSeconds) {
  if (probe.cameraStart != 0) return probe.cameraStart * 1000;
  if (probe.firstUtcMs != kNoUtc) return probe.firstUtcMs - probe.firstUtcMediaMs;
  // 1904 and 1970 are what an unset clock writes; a time ahead of now is no start either.
  constexpr int64_t kYear1971 = 31536000;
  if (probe.creationTime > kYear1971 && probe.creationTime <= nowSeconds)
    return probe.creationTime * 1000;
  return kNoUtc;
}
