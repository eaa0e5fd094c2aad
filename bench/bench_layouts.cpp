// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the other cameras' layouts, against the camera's own recordings.
//  Probe: ProbeRecording (header walk, probes, the first timed fix) of COUNT one-minute
//    recordings of each layout, sparse, 150 MB of media each as bench_library's card; wall time
//    and bytes read (rchar of /proc/self/io) per recording, warm. The camera's own MP4 (gps0,
//    10 fixes a second) is the baseline, probed the same way and parsed the way the scan parses
//    it today (its reader alone).
//  Track: the whole telemetry of a 3-minute freegps recording without its block list (the
//    blocks found by stepping through mdat), as bytes read against the file's size.
// Usage: bench_layouts [COUNT]   (default 1000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/recording/tarvikvideoparser.h"
#include "core/recording/telemetryreaders.h"
#include "layoutwriter.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

constexpr int64_t kT0 = 1767268800000;
constexpr uint64_t kMinuteMedia = 150ull << 20;

struct Row {
  double ms = 0;
  double bytes = 0;
};

Row Measure(const std::vector<std::string>& paths,
            const std::function<void(const std::string&)>& f) {
  for (const auto& p : paths) f(p);  // warm the page cache
  const uint64_t before = ProcessReadChars();
  const auto start = std::chrono::steady_clock::now();
  for (const auto& p : paths) f(p);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return {ms / paths.size(), double(ProcessReadChars() - before) / paths.size()};
}

std::vector<std::string> WriteMany(TempDir& dir, const char* stem, const Layout& layout,
                                   int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d.MP4", stem, i);
    paths.push_back(dir / name);
    WriteLayout(paths.back(), layout);
  }
  return paths;
}

void Probe(const std::string& p, const char* want) {
  const RecordingProbe probe = ProbeRecording(p);
  if (probe.telemetry != want) {
    std::fprintf(stderr, "%s: read as %s, not %s\n", p.c_str(), probe.telemetry.c_str(), want);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  TempDir dir;
  std::printf("%d one-minute recordings per row, %llu MB of media each (sparse)\n", count,
              static_cast<unsigned long long>(kMinuteMedia >> 20));
  std::printf("%-34s %12s %14s %10s\n", "layout", "ms/rec", "bytes read/rec", "vs camera");

  // The camera's own: the baseline.
  RecordingSpec camera;
  camera.gpsRate = 10;
  camera.mediaBytes = kMinuteMedia;
  for (int i = 0; i < 600; ++i)
    camera.fixes.push_back(
        MakeFix(48.1 + i * 1e-5, 11.5, 500, 50, 90, true, {2024, 3, 4, 5, 0, i / 10}));
  camera.samples.assign(600, GSensorSample{1, 2, 64});
  std::vector<std::string> paths = WriteMany(dir, "FILE", IsoRecording(camera), count);
  const Row parse = Measure(paths, [](const std::string& p) {
    VideoFileInfo info;
    std::memset(&info, 0, sizeof info);
    auto parser = CreateVideoParser(p);
    parser->SetVideoInfo(&info);
    parser->LoadFromm_file(p);
  });
  std::printf("%-34s %12.4f %14.0f %10s\n", "camera MP4 gps0, its reader alone", parse.ms,
              parse.bytes, "1.00");
  const Row cameraProbe = Measure(paths, [](const std::string& p) { Probe(p, "camera"); });
  std::printf("%-34s %12.4f %14.0f %10.2f\n", "camera MP4 gps0, probed", cameraProbe.ms,
              cameraProbe.bytes, cameraProbe.ms / parse.ms);
  for (const auto& p : paths) std::remove(p.c_str());

  struct Kind {
    const char* name;
    const char* id;
    LayoutKind kind;
    int perSecond;
    bool indexed;
  };
  const Kind kinds[] = {
      {"freegps, listed", "freegps", LayoutKind::FreeGps, 1, true},
      {"freegps, found in mdat", "freegps", LayoutKind::FreeGps, 1, false},
      {"gpmf, 18 fixes a second", "gpmf", LayoutKind::Gpmf, 18, true},
      {"camm", "camm", LayoutKind::Camm, 1, true},
      {"nmea-track", "nmea-track", LayoutKind::NmeaTrack, 1, true},
      {"nmea-box", "nmea-box", LayoutKind::NmeaBox, 1, true},
      {"iso6709", "iso6709", LayoutKind::Iso6709, 1, true},
      {"none", "none", LayoutKind::Plain, 1, true},
  };
  for (const Kind& k : kinds) {
    LayoutRecipe s;
    s.durationMs = 60000;
    s.creationUnix = kT0 / 1000;
    s.fixes = DriveFixes(60 * k.perSecond, kT0, 1000 / k.perSecond);
    for (size_t i = 0; i < s.fixes.size(); ++i)
      s.fixes[i].utcMs = kT0 + static_cast<int64_t>(i * 1000 / k.perSecond);
    s.accel.assign(600, {0, 0, 1});
    s.freeGpsIndexed = k.indexed;
    s.freeGpsSpacing = kMinuteMedia / 60;
    s.mediaBytes = k.kind == LayoutKind::FreeGps ? 0 : kMinuteMedia;
    paths = WriteMany(dir, "REC", LayoutRecording(k.kind, s), count);
    const Row row = Measure(paths, [&](const std::string& p) { Probe(p, k.id); });
    std::printf("%-34s %12.4f %14.0f %10.2f\n", k.name, row.ms, row.bytes, row.ms / parse.ms);
    for (const auto& p : paths) std::remove(p.c_str());
  }

  // track of a 3-minute freegps recording without its list.
  LayoutRecipe s;
  s.durationMs = 180000;
  s.fixes = DriveFixes(180, kT0);
  s.freeGpsIndexed = false;
  s.freeGpsSpacing = kMinuteMedia / 60;
  const std::string path = dir / "LONG0001.MP4";
  const Layout layout = LayoutRecording(LayoutKind::FreeGps, s);
  WriteLayout(path, layout);
  const uint64_t size = LayoutSize(layout);
  Telemetry t;
  const RecordingProbe probe = ProbeRecording(path);
  ReadProbedTelemetry(path, probe, t);  // warm
  const uint64_t before = ProcessReadChars();
  const auto start = std::chrono::steady_clock::now();
  const RecordingProbe again = ProbeRecording(path);
  ReadProbedTelemetry(path, again, t);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double read = double(ProcessReadChars() - before);
  std::printf(
      "\ntrack of a 3-minute freegps recording without its list: %zu fixes, %.1f ms, "
      "%.0f of %llu bytes read (%.3f %%)\n",
      t.fixes.size(), ms, read, static_cast<unsigned long long>(size), 100.0 * read / size);
  return 0;
}
