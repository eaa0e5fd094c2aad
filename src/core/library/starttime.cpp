// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/starttime.h"

#include <cstdio>
#include <ctime>

#include "core/library/filenaming.h"
#include "core/recording/telemetryreaders.h"
#include "core/recording/timeutil.h"

namespace {

constexpr int64_t kYear2000Ms = 946684800000;  // 2000-01-01 00:00:00 UTC
constexpr int64_t kZoneSlackMs = 24 * 3600 * 1000;

bool Plausible(int64_t ms, int64_t nowMs) {
  return ms != kNoStartTime && ms >= kYear2000Ms && ms <= nowMs + kZoneSlackMs;
}

}  // namespace

const char* StartSourceName(StartSource source) {
  switch (source) {
    case StartSource::Camera:
      return "camera";
    case StartSource::GpsFix:
      return "gps";
    case StartSource::Container:
      return "container";
    case StartSource::FileName:
      return "name";
    case StartSource::FileTime:
      return "file";
    case StartSource::None:
      break;
  }
  return nullptr;
}

StartTimeInputs StartTimeInputsOf(const RecordingProbe* probe, const std::string& fileName,
                                  int64_t modifiedMs, int64_t nowMs) {
  StartTimeInputs in;
  if (probe) {
    if (probe->cameraStart != 0) in.cameraMs = probe->cameraStart * 1000;
    if (probe->firstUtcMs != kNoUtc) {
      in.firstFixUtcMs = probe->firstUtcMs;
      in.firstFixMediaMs = probe->firstUtcMediaMs;
    }
    if (probe->creationTime != 0) in.creationMs = probe->creationTime * 1000;
  }
  in.fileName = fileName;
  in.modifiedMs = modifiedMs;
  in.nowMs = nowMs;
  return in;
}

StartTime ChooseStartTime(const StartTimeInputs& in) {
  if (in.cameraMs != kNoStartTime) return {in.cameraMs, StartSource::Camera};
  if (in.firstFixUtcMs != kNoStartTime)
    return {in.firstFixUtcMs - in.firstFixMediaMs, StartSource::GpsFix};
  if (Plausible(in.creationMs, in.nowMs)) return {in.creationMs, StartSource::Container};
  NameDateTime t;
  if (NameTime(in.fileName, t))
    return {LocalTimeToTime(t.year, t.month, t.day, t.hour, t.minute, t.second) * 1000,
            StartSource::FileName};
  if (in.modifiedMs != kNoStartTime && in.modifiedMs >= kYear2000Ms)
    return {in.modifiedMs, StartSource::FileTime};
  return {};
}

std::string FormatIsoUtc(int64_t ms) {
  int64_t seconds = ms / 1000;
  int64_t rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return {};
  char text[48];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[64];
  std::snprintf(out, sizeof out, "%.*s.%03dZ", static_cast<int>(n), text, static_cast<int>(rest));
  return out;
}
