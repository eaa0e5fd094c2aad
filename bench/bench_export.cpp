// SPDX-License-Identifier: GPL-3.0-or-later
// Track export cost.
//  BM_ExportTrip: a 2-hour trip of 120 one-minute recordings at 10 dated fixes per second
//    (72,000 points; sparse files of 150 MB each) exported as one GPX or CSV file, warm, with
//    the fixes packed (gps0) or located one by one through the MP4 GPS track's position table.
//    Wall time per export, including the flush to disk and the rename; bytes read per export
//    (rchar of /proc/self/io) against the bytes of the telemetry it needs (GPS blocks and
//    position tables).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/library/trackexport.h"
#include "core/recording/timeutil.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

constexpr int kRecordings = 120;
constexpr int kFixesPerRecording = 600;

RecordingSpec MinuteSpec(GpsLayout layout, int minute) {
  RecordingSpec recipe;
  recipe.gpsRate = 10;
  recipe.gpsLayout = layout;
  recipe.mediaBytes = 150ull << 20;
  // The camera interleaves the track's fixes with the media data.
  if (layout == GpsLayout::GpsTrack) recipe.trackRecordSpacing = (150ull << 20) / 600;
  for (int i = 0; i < kFixesPerRecording; ++i) {
    GpsInfo fix = MakeFix(48.1 + (minute * 600 + i) * 1e-5, 11.5, 500, 50, 90, true);
    const FixTime t{2024, 3, 4, 5 + minute / 60, minute % 60, i / 10};
    if (layout == GpsLayout::GpsTrack)
      SetTrackTime(fix, t);
    else
      SetGps0Time(fix, t);
    recipe.fixes.push_back(fix);
  }
  recipe.samples.assign(600, GSensorSample{1, 2, 64});
  return recipe;
}

struct Trip {
  TempDir dir;
  CVideoMountMgr library;
  uint64_t telemetryBytes = 0;
};

const Trip& TripOf(GpsLayout layout) {
  static std::unique_ptr<Trip> trips[2];
  const int k = layout == GpsLayout::GpsTrack ? 1 : 0;
  if (!trips[k]) {
    trips[k] = std::make_unique<Trip>();
    Trip& trip = *trips[k];
    const int64_t t0 = LocalTimeToTime(2024, 3, 4, 5, 0, 0);
    for (int m = 0; m < kRecordings; ++m) {
      char rel[64];
      std::snprintf(rel, sizeof rel, "/DCIM/100MEDIA/FILE%04d.MP4", m);
      WriteRecording(trip.dir.path() + rel, t0 + 60 * m, 60000, MinuteSpec(layout, m));
    }
    trip.library.Init(nullptr, nullptr, nullptr);
    trip.library.Open(trip.dir.path(), "");
    for (const _IMAGEFILES& file : trip.library.GetFiles())
      trip.telemetryBytes += file.info.uiGpsSize + 4ull * file.info.uiGpsCount;
  }
  return *trips[k];
}

void BM_ExportTrip(benchmark::State& state) {
  const bool track = state.range(0) == 1;
  const TrackFormat format = state.range(1) == 1 ? TrackFormat::Csv : TrackFormat::Gpx;
  const Trip& trip = TripOf(track ? GpsLayout::GpsTrack : GpsLayout::Gps0TopLevel);
  if (trip.library.GetGroups().size() != 1 || trip.library.GetFileCount() != kRecordings) {
    state.SkipWithError("the recordings did not open as one trip of 120");
    return;
  }
  TempDir out;
  const std::string target = out / "trip";
  ExportTrip(trip.library, 0, format, target);  // warm the page cache
  uint64_t bytes = 0;
  size_t points = 0;
  for (auto _ : state) {
    const uint64_t before = ProcessReadChars();
    const TrackExportResult r = ExportTrip(trip.library, 0, format, target);
    bytes += ProcessReadChars() - before;
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    points = r.points;
  }
  const std::string written = ReadFileText(target);
  state.counters["points"] = double(points);
  state.counters["bytes_read_per_export"] = double(bytes) / double(state.iterations());
  state.counters["telemetry_bytes"] = double(trip.telemetryBytes);
  state.counters["file_bytes"] = double(written.size());
  state.SetLabel(std::string(track ? "MP4 GPS track" : "gps0 packed") +
                 (format == TrackFormat::Csv ? ", CSV" : ", GPX"));
}
BENCHMARK(BM_ExportTrip)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
