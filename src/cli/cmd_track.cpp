// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli track: the GPS fixes and G-sensor samples of one recording, as the player reads them.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "cli/commands.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "cli/recordinginput.h"
#include "core/commonutil.h"
#include "core/recording/telemetry.h"

namespace {

enum class Format { Text, Json, Csv };

struct Track {
  std::string layout;
  double gpsRate = 1;
  std::vector<TelemetryFix> fixes;
  double gsensorRate = 0;
  int gsensorRange = 8;
  std::vector<GSensorPoint> samples;
};

bool HasPosition(const TelemetryFix& f) {
  return std::isfinite(f.latitude) && std::isfinite(f.longitude);
}
long Altitude(const TelemetryFix& f) {
  return std::isfinite(f.altitudeM) ? std::lround(f.altitudeM) : 0;
}
long Speed(const TelemetryFix& f) { return std::lround(f.speedKmh); }
std::string Heading(const TelemetryFix& f) {
  return std::isfinite(f.headingDeg) ? JsonNumber(f.headingDeg) : "";
}

void PrintJson(const std::string& path, int result, const Track& t) {
  std::printf("{\"path\":%s%s,\"result\":%d,\"telemetry\":%s,\"gpsRate\":%s,\"fixes\":[",
              JsonString(path).c_str(), JsonPathBytes(path).c_str(), result,
              JsonString(t.layout).c_str(), JsonNumber(t.gpsRate).c_str());
  for (size_t i = 0; i < t.fixes.size(); ++i) {
    const TelemetryFix& f = t.fixes[i];
    std::printf("%s{\"index\":%zu,\"timeMs\":%" PRId64
                ",\"lat\":%s,\"lon\":%s,\"alt\":%s,"
                "\"speed\":%s,\"heading\":%s,\"valid\":%s,\"utc\":%s}",
                i ? "," : "", i, f.timeMs, JsonNumber(f.latitude).c_str(),
                JsonNumber(f.longitude).c_str(), JsonNumber(f.altitudeM).c_str(),
                JsonNumber(f.speedKmh).c_str(), JsonNumber(f.headingDeg).c_str(),
                f.valid ? "true" : "false", JsonUtcMs(f.utcMs).c_str());
  }
  std::printf("],\"gsensor\":{\"rate\":%s,\"range\":%d,\"samples\":[",
              JsonNumber(t.gsensorRate).c_str(), t.gsensorRange);
  for (size_t i = 0; i < t.samples.size(); ++i) {
    const GSensorPoint& s = t.samples[i];
    std::printf("%s{\"timeMs\":%" PRId64 ",\"x\":%s,\"y\":%s,\"z\":%s}", i ? "," : "", s.timeMs,
                JsonNumber(s.x).c_str(), JsonNumber(s.y).c_str(), JsonNumber(s.z).c_str());
  }
  std::printf("]}}\n");
}

void PrintCsv(const Track& t) {
  std::printf("index,time_ms,latitude,longitude,altitude_m,speed_kmh,heading_deg,valid\n");
  for (size_t i = 0; i < t.fixes.size(); ++i) {
    const TelemetryFix& f = t.fixes[i];
    if (HasPosition(f))
      std::printf("%zu,%" PRId64 ",%.6f,%.6f,", i, f.timeMs, f.latitude, f.longitude);
    else
      std::printf("%zu,%" PRId64 ",,,", i, f.timeMs);
    std::printf("%ld,%ld,%s,%d\n", Altitude(f), Speed(f), Heading(f).c_str(), f.valid ? 1 : 0);
  }
  std::printf("\nsample,time_ms,x_g,y_g,z_g\n");
  for (size_t i = 0; i < t.samples.size(); ++i) {
    const GSensorPoint& s = t.samples[i];
    std::printf("%zu,%" PRId64 ",%.4f,%.4f,%.4f\n", i, s.timeMs, s.x, s.y, s.z);
  }
}

void PrintText(const std::string& path, const Track& t) {
  std::printf("%s\nGPS: %zu fixes at %g per second\n", TerminalText(path).c_str(), t.fixes.size(),
              t.gpsRate);
  std::printf("%6s %9s %11s %12s %6s %6s %7s %s\n", "fix", "time", "latitude", "longitude", "alt m",
              "km/h", "heading", "valid");
  for (size_t i = 0; i < t.fixes.size(); ++i) {
    const TelemetryFix& f = t.fixes[i];
    char lat[24] = "-", lon[24] = "-";
    if (HasPosition(f)) {
      std::snprintf(lat, sizeof lat, "%.6f", f.latitude);
      std::snprintf(lon, sizeof lon, "%.6f", f.longitude);
    }
    const std::string heading = Heading(f);
    std::printf("%6zu %8.1fs %11s %12s %6ld %6ld %7s %s\n", i, f.timeMs / 1000.0, lat, lon,
                Altitude(f), Speed(f), heading.empty() ? "-" : heading.c_str(),
                f.valid ? "yes" : "no");
  }
  std::printf("G-sensor: %zu samples at %g per second, range %d g\n", t.samples.size(),
              t.gsensorRate, t.gsensorRange);
  for (size_t i = 0; i < t.samples.size(); ++i) {
    const GSensorPoint& s = t.samples[i];
    std::printf("%6zu %+7.3f %+7.3f %+7.3f\n", i, s.x, s.y, s.z);
  }
}

}  // namespace

int RunTrack(const Args& args) {
  Format format = Format::Text;
  std::vector<std::string> files;
  if (const int status = ParseArgs(
          "track", args,
          {SetFlag("--json", format, Format::Json), SetFlag("--csv", format, Format::Csv)}, files))
    return status;
  if (files.size() != 1) {
    std::fputs("tarvik-cli track: give exactly one recording\n", stderr);
    return 2;
  }
  const std::string& path = files[0];
  const RecordingInput in = ReadRecording(path);
  if (!in.readable) {
    std::fprintf(stderr, "tarvik-cli track: %s: %s\n", TerminalText(path).c_str(),
                 TerminalText(in.error).c_str());
    return 2;
  }
  // The reader fills the info before its last check, so a recording whose final fix is
  // damaged still gives its track; only one it could not read at all gives nothing.
  if (in.info.usWidth == 0 || in.probe.telemetry.empty()) {
    std::fprintf(stderr, "tarvik-cli track: %s: not a readable recording\n",
                 TerminalText(path).c_str());
    return 2;
  }

  Telemetry telemetry;
  if (!ReadProbedTelemetry(path, in.probe, telemetry)) {
    std::fprintf(stderr, "tarvik-cli track: %s: %s\n", TerminalText(path).c_str(),
                 TerminalText(telemetry.error).c_str());
    return 2;
  }
  if (telemetry.gps == TelemetryBlock::PastEnd)
    std::fprintf(stderr, "tarvik-cli track: %s: GPS data runs past the end of the file\n",
                 TerminalText(path).c_str());
  if (telemetry.gsensor == TelemetryBlock::PastEnd)
    std::fprintf(stderr, "tarvik-cli track: %s: G-sensor data runs past the end of the file\n",
                 TerminalText(path).c_str());

  Track t;
  t.fixes = std::move(telemetry.fixes);
  t.samples = std::move(telemetry.samples);
  t.gpsRate = telemetry.dblGpsRate;
  t.layout = telemetry.layout;
  t.gsensorRange = telemetry.iGsensorRange;
  t.gsensorRate = telemetry.dblGsensorRate;

  switch (format) {
    case Format::Json:
      PrintJson(path, in.result, t);
      break;
    case Format::Csv:
      PrintCsv(t);
      break;
    case Format::Text:
      PrintText(path, t);
      break;
  }
  if (in.result != 0) {
    std::fprintf(stderr, "tarvik-cli track: %s: the recording is damaged (reader result %d)\n",
                 TerminalText(path).c_str(), in.result);
    return 1;
  }
  return 0;
}
