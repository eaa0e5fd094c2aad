// SPDX-License-Identifier: GPL-3.0-or-later
// Recording library cost.
//  BM_OpenCard: Open of a card of 1,000 one-minute recordings (sparse, 150 MB each, 10 dated fixes
//    and 10 G-sensor samples per second) in ten folders, with the list, chart and scan-count fakes
//    attached; wall time per Open (warm) and bytes read per Open (rchar of /proc/self/io).
//  BM_LoadFileData: LoadFileData of a 30-minute recording at 10 fixes per second (18,000 fixes,
//    every one sent to the map as a path_plot statement); the map only counts the statements.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/library/positionfollowers.h"
#include "core/library/videomountmgr.h"
#include "core/recording/timeutil.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

RecordingSpec MinuteSpec(GpsLayout layout) {
  RecordingSpec recipe;
  recipe.gpsRate = 10;
  recipe.gpsLayout = layout;
  recipe.mediaBytes = 150ull << 20;
  // Dated fixes, as a camera with a GPS fix writes them.
  for (int i = 0; i < 600; ++i)
    recipe.fixes.push_back(
        MakeFix(48.1 + i * 1e-5, 11.5, 500, 50, 90, true, {2024, 3, 4, 5, 0, i / 10}));
  recipe.samples.assign(600, GSensorSample{1, 2, 64});
  return recipe;
}

// Written once for all runs; a mix of the three containers, as a card of a camera that was
// replaced over the years might hold.
const TempDir& Card() {
  static const std::unique_ptr<TempDir> card = [] {
    auto dir = std::make_unique<TempDir>();
    const RecordingSpec mp4Track = MinuteSpec(GpsLayout::GpsTrack);
    const RecordingSpec gps0 = MinuteSpec(GpsLayout::Gps0TopLevel);
    const int64_t t0 = LocalTimeToTime(2024, 3, 4, 5, 0, 0);
    for (int i = 0; i < 1000; ++i) {
      char rel[64];
      const char* ext = i % 10 == 9 ? "AVI" : i % 10 == 8 ? "MOV" : "MP4";
      std::snprintf(rel, sizeof rel, "/DCIM/%03dMEDIA/FILE%04d.%s", 100 + i / 100, i, ext);
      WriteRecording(dir->path() + rel, t0 + i * 60, 60000, i % 2 ? mp4Track : gps0);
    }
    return dir;
  }();
  return *card;
}

void BM_OpenCard(benchmark::State& state) {
  const std::string root = Card().path();
  FakeViews views;
  CVideoMountMgr library;
  views.Attach(library);
  library.Open(root, "");  // warm the page cache and the directory entries
  uint64_t bytes = 0;
  for (auto _ : state) {
    views.scan.counts.clear();
    const uint64_t before = ProcessReadChars();
    library.Open(root, "");
    bytes += ProcessReadChars() - before;
    benchmark::DoNotOptimize(library.GetFileCount());
  }
  if (library.GetFileCount() != 1000 || library.GetGroups().size() != 1)
    state.SkipWithError("the card did not open as one trip of 1,000 recordings");
  state.counters["recordings"] = library.GetFileCount();
  state.counters["bytes_read_per_open"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_OpenCard)->Unit(benchmark::kMillisecond)->UseRealTime();

class CountingMap : public CStatementMap {
 public:
  bool RunScript(const std::string& statement) override {
    ++statements;
    characters += statement.size();
    return true;
  }
  bool MovePos(double, double, double) override { return true; }
  size_t statements = 0;
  size_t characters = 0;
};

void BM_LoadFileData(benchmark::State& state) {
  const bool track = state.range(0) == 1;
  TempDir dir;
  RecordingSpec recipe;
  recipe.durationMs = 30 * 60 * 1000;
  recipe.gpsRate = 10;
  recipe.gpsLayout = track ? GpsLayout::GpsTrack : GpsLayout::Gps0TopLevel;
  recipe.mediaBytes = 4ull << 30;
  for (int i = 0; i < 18000; ++i)
    recipe.fixes.push_back(MakeFix(48.1 + i * 1e-5, 11.5 + i * 1e-5, 500, 50, 90, true));
  recipe.samples.assign(18000, GSensorSample{1, 2, 64});
  const std::string name = "FILE0001.MP4";
  WriteRecording(dir / name, LocalTimeToTime(2024, 3, 4, 5, 0, 0), recipe.durationMs, recipe);

  CountingMap map;
  FakeChart chart;
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  CPositionSync sync(library);
  CChartFollower chartFollower(chart);
  CMapFollower mapFollower(map);
  sync.AddObserver(&chartFollower);
  sync.AddObserver(&mapFollower);
  library.Open(dir.path(), name);
  library.LoadFileData(0);
  for (auto _ : state) {
    map.statements = 0;
    library.LoadFileData(0);
    chart.calls.clear();
  }
  if (map.statements != 18002) state.SkipWithError("not every fix reached the map");
  state.counters["statements"] = double(map.statements);
  state.SetLabel(track ? "MP4 GPS track (position table)" : "MP4 gps0 (one piece)");
}
BENCHMARK(BM_LoadFileData)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
