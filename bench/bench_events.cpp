// Incident search cost.
//  BM_EventsProcess: the whole `tarvik-cli events --json CARD` process on a card of 1,000
//    one-minute recordings (sparse, 150 MB each, 10 dated fixes and 10 G-sensor samples a
//    second, as in bench_library) in ten folders; wall time per run (warm cache).
//  BM_FindAllIncidents: the same work in this process (open the card, read every recording's
//    telemetry, run the rules), with the bytes read per recording (rchar of /proc/self/io):
//    only the headers (opening the card) and the telemetry blocks (the search) are read,
//    never the media data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/library/tripincidents.h"
#include "core/recording/timeutil.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

constexpr int kRecordings = 1000;

// Driving with a little road noise, and a hard stop in every fiftieth recording, so the rules
// have work to do and something to report.
RecordingSpec MinuteSpec(GpsLayout layout, bool hardStop) {
  RecordingSpec recipe;
  recipe.gpsRate = 10;
  recipe.gpsLayout = layout;
  recipe.mediaBytes = 150ull << 20;
  recipe.gsensorRate = 10;
  recipe.gsensorRange = 4;
  for (int i = 0; i < 600; ++i) {
    int speed = 50;
    // 25 km/h lost a second down to a stand, 2 s standing, then pulling away at 5 km/h a second.
    if (hardStop && i >= 300) speed = std::max(0, 50 - (i - 300) * 25 / 10);
    if (hardStop && i >= 340) speed = std::min(50, (i - 340) * 5 / 10);
    recipe.fixes.push_back(
        MakeFix(48.1 + i * 1e-5, 11.5, 500, speed, 90 + (i % 3), true, {2024, 3, 4, 5, 0, i / 10}));
    const int8_t brake = hardStop && i >= 300 && i < 320 ? -22 : 0;
    recipe.samples.push_back({static_cast<int8_t>(1 + brake + (i % 5) - 2),
                              static_cast<int8_t>((i * 7) % 5 - 2),
                              static_cast<int8_t>(32 + (i * 3) % 5 - 2)});
  }
  return recipe;
}

const TempDir& Card() {
  static const std::unique_ptr<TempDir> card = [] {
    auto dir = std::make_unique<TempDir>();
    const RecordingSpec specs[2][2] = {
        {MinuteSpec(GpsLayout::Gps0TopLevel, false), MinuteSpec(GpsLayout::Gps0TopLevel, true)},
        {MinuteSpec(GpsLayout::GpsTrack, false), MinuteSpec(GpsLayout::GpsTrack, true)}};
    const int64_t t0 = LocalTimeToTime(2024, 3, 4, 5, 0, 0);
    for (int i = 0; i < kRecordings; ++i) {
      char rel[64];
      const char* ext = i % 10 == 9 ? "AVI" : i % 10 == 8 ? "MOV" : "MP4";
      std::snprintf(rel, sizeof rel, "/DCIM/%03dMEDIA/FILE%04d.%s", 100 + i / 100, i, ext);
      WriteRecording(dir->path() + rel, t0 + i * 60, 60000, specs[i % 2][i % 50 == 25]);
    }
    return dir;
  }();
  return *card;
}

void BM_EventsProcess(benchmark::State& state) {
  const std::string root = Card().path();
  RunProcess({CliPath(), "events", "--json", root});  // warm the page cache
  size_t lines = 0;
  for (auto _ : state) {
    const ProcessResult r = RunProcess({CliPath(), "events", "--json", root});
    if (r.status != 0) state.SkipWithError(("events failed: " + r.err).c_str());
    lines = SplitLines(r.out).size();
  }
  state.counters["incidents"] = double(lines);
}
BENCHMARK(BM_EventsProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FindAllIncidents(benchmark::State& state) {
  const std::string root = Card().path();
  uint64_t bytes = 0, searchBytes = 0;
  size_t incidents = 0;
  for (auto _ : state) {
    const uint64_t before = ProcessReadChars();
    CVideoMountMgr library;
    library.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    library.Open(root, "");
    const uint64_t opened = ProcessReadChars();
    const TripIncidents found = FindAllIncidents(library, IncidentThresholds{});
    bytes += ProcessReadChars() - before;
    searchBytes += ProcessReadChars() - opened;
    incidents = found.incidents.size();
    if (library.GetFileCount() != kRecordings) state.SkipWithError("the card did not open whole");
  }
  state.counters["incidents"] = double(incidents);
  state.counters["bytes_read_per_recording"] =
      double(bytes) / double(state.iterations()) / kRecordings;
  // Of those, what the search itself reads after the card is open: the telemetry blocks.
  state.counters["search_bytes_per_recording"] =
      double(searchBytes) / double(state.iterations()) / kRecordings;
}
BENCHMARK(BM_FindAllIncidents)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
