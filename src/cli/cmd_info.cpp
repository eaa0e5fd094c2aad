// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli info: what the readers report about each recording.
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "cli/commands.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "cli/recordinginput.h"
#include "core/recording/resolutiondef.h"
#include "core/recording/telemetryreaders.h"
#include "core/recording/timeutil.h"

namespace {

// The fixes of the recording, valid or not; 0 when its telemetry cannot be read.
size_t FixCount(const RecordingInput& in) {
  if (in.probe.telemetry.empty()) return 0;
  Telemetry t;
  ReadProbedTelemetry(in.path, in.probe, t);
  return t.fixes.size();
}

void PrintJson(const RecordingInput& in) {
  const VideoFileInfo& v = in.info;
  const std::string telemetry =
      in.probe.telemetry.empty() ? std::string("null") : JsonString(in.probe.telemetry);
  const std::string start = JsonUtcMs(RecordingStartMs(in, std::time(nullptr)));
  std::printf(
      "{\"path\":%s%s,\"result\":%d,\"telemetry\":%s,\"start\":%s,\"gpsOffset\":%" PRIu64
      ",\"gpsSize\":%u,\"gsensorOffset\":%" PRIu64
      ",\"gsensorSize\":%u,\"gpsCount\":%zu,\"gpsEntries\":%u,\"width\":%u,\"height\":%u,\"begin\":"
      "%" PRId64 ",\"durationMs\":%u,\"durationS\":%" PRId64 ",\"fileSize\":%" PRIu64
      ",\"gpsParam\":[%u,%u,%u,%u],\"gsensorParam\":[%u,%u,%u,%u]}\n",
      JsonString(in.path).c_str(), JsonPathBytes(in.path).c_str(), in.result, telemetry.c_str(),
      start.c_str(), v.ullGpsOffset, v.uiGpsSize, v.ullGsensorOffset, v.uiGsensorSize, FixCount(in),
      v.uiGpsCount, v.usWidth, v.usHeight, v.tmBegin, v.uiDurationMs, v.tsDuration, v.ullFileSize,
      v.abyGpsParam[0], v.abyGpsParam[1], v.abyGpsParam[2], v.abyGpsParam[3], v.abyGsensorParam[0],
      v.abyGsensorParam[1], v.abyGsensorParam[2], v.abyGsensorParam[3]);
}

void PrintTableHeader() {
  std::printf("%-6s %-19s %10s %-14s %6s %10s %10s %8s %10s %10s %-9s %-9s %-10s %s\n", "result",
              "begin", "duration", "picture", "fixes", "gps@", "gps bytes", "gpscount", "gsen@",
              "gsen bytes", "gpsa", "gsea", "telemetry", "path");
}

void PrintTableRow(const RecordingInput& in) {
  const VideoFileInfo& v = in.info;
  const std::string begin = v.tmBegin ? FormatLocalTime(v.tmBegin, "%Y-%m-%d %H:%M:%S") : "-";
  char duration[32];
  std::snprintf(duration, sizeof duration, "%u.%03us", v.uiDurationMs / 1000,
                v.uiDurationMs % 1000);
  std::string picture = GetResolutionName(v.usWidth, v.usHeight, 0);
  if (picture.empty()) picture = "-";
  const size_t fixes = FixCount(in);
  char gpsa[16], gsea[16];
  std::snprintf(gpsa, sizeof gpsa, "%u/s", v.abyGpsParam[0]);
  std::snprintf(gsea, sizeof gsea, "%u/s,%ug", v.abyGsensorParam[0],
                v.abyGsensorParam[1] ? v.abyGsensorParam[1] : 8);
  std::printf(
      "%-6d %-19s %10s %-14s %6zu %10" PRIu64 " %10u %8u %10" PRIu64 " %10u %-9s %-9s %-10s %s\n",
      in.result, begin.c_str(), duration, picture.c_str(), fixes, v.ullGpsOffset, v.uiGpsSize,
      v.uiGpsCount, v.ullGsensorOffset, v.uiGsensorSize, gpsa, gsea,
      in.probe.telemetry.empty() ? "-" : in.probe.telemetry.c_str(), TerminalText(in.path).c_str());
}

}  // namespace

// Keeps two counts because a recording can be readable and still fail. The exit status is 2 when
// none was readable, 1 when at least one failed in some way, and 0 otherwise.
int RunInfo(const Args& args) {
  bool json = false;
  std::vector<std::string> files;
  if (const int status = ParseArgs("info", args, {SetFlag("--json", json, true)}, files))
    return status;
  if (files.empty()) {
    std::fputs("tarvik-cli info: no recording given\n", stderr);
    return 2;
  }

  int readable = 0;
  int failed = 0;
  bool headerDone = false;
  for (const auto& path : files) {
    const RecordingInput in = ReadRecording(path);
    if (!in.readable) {
      std::fprintf(stderr, "tarvik-cli info: %s: %s\n", TerminalText(path).c_str(),
                   TerminalText(in.error).c_str());
      ++failed;
      continue;
    }
    ++readable;
    // A nonzero reader result marks the run as failed, yet the recording is still printed below,
    // since its values may help to find out what is wrong.
    if (in.result != 0) ++failed;
    if (json) {
      PrintJson(in);
    } else {
      // The header waits for the first readable recording, so a run in which none can be read
      // leaves standard output empty.
      if (!headerDone) PrintTableHeader();
      headerDone = true;
      PrintTableRow(in);
    }
    std::fflush(stdout);
  }
  if (readable == 0) return 2;
  return failed ? 1 : 0;
}
