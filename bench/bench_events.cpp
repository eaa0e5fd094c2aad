// SPDX-License-Identifier: GPL-3.0-or-later
// Incident search cost, each figure beside the floor it is measured against, on cards of 100,
// 1,000 and 10,000 one-minute recordings (sparse, 150 MB each, 10 dated fixes and 10 G-sensor
// samples a second, as in bench_library) in folders of 100; the card is one long trip.
//  BM_ReadOnceFloor/N: every byte the search needs, read once: per recording one open and one
//    pread per stretch of the file that is not media data (headers and telemetry), into one
//    reused buffer. Nothing is parsed. What `events` can at least cost.
//  BM_FindAllIncidents/N: the same work in this process as `events` does it (open the card,
//    read every recording's telemetry, run the rules), with the bytes read per recording
//    (rchar of /proc/self/io) and the peak resident memory of the search (VmHWM, reset first).
//  BM_ReadTelemetry/N: reading every recording's telemetry as the search does (the fixes'
//    motion only), without the rules (the card opened beforehand, untimed).
//  BM_DetectInMemory/N: the rules alone, over the same telemetry already in memory (what the
//    search adds to reading it).
//  BM_EventsProcess/N: the whole `tarvik-cli events --json CARD` process, wall time per run
//    (warm cache), and the largest peak resident memory of any run so far.
// The ratios the note gives are FindAllIncidents / ReadOnceFloor and EventsProcess /
// ReadOnceFloor at each N; cost per recording is time / N.
// With TARVIK_BENCH_CARDS=DIR set, the card of N recordings is written to DIR/N and kept (for
// a profiler, or to compare `tarvik-cli events` of two builds on it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/library/tripincidents.h"
#include "core/recording/camerafix.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/recording/timeutil.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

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

struct Stretch {
  uint64_t offset;
  size_t size;
};

struct Card {
  TempDir temp;
  std::string root;  // the card's folder: in temp, or below TARVIK_BENCH_CARDS
  // Per recording, the stretches of the file that are not media data.
  std::vector<std::pair<std::string, std::vector<Stretch>>> files;
  size_t largestStretch = 0;
};

const Card& CardOf(int recordings) {
  static std::map<int, std::unique_ptr<Card>> cards;
  std::unique_ptr<Card>& card = cards[recordings];
  if (card) return *card;
  card = std::make_unique<Card>();
  const char* kept = std::getenv("TARVIK_BENCH_CARDS");
  card->root =
      kept && kept[0] ? std::string(kept) + "/" + std::to_string(recordings) : card->temp.path();
  const RecordingSpec recipes[2][2] = {
      {MinuteSpec(GpsLayout::Gps0TopLevel, false), MinuteSpec(GpsLayout::Gps0TopLevel, true)},
      {MinuteSpec(GpsLayout::GpsTrack, false), MinuteSpec(GpsLayout::GpsTrack, true)}};
  const int64_t t0 = LocalTimeToTime(2024, 3, 4, 5, 0, 0);
  for (int i = 0; i < recordings; ++i) {
    char rel[64];
    const char* ext = i % 10 == 9 ? "AVI" : i % 10 == 8 ? "MOV" : "MP4";
    std::snprintf(rel, sizeof rel, "/DCIM/%03dMEDIA/FILE%04d.%s", 100 + i / 100, i, ext);
    const std::string path = card->root + rel;
    const int64_t start = t0 + i * 60;
    WriteRecording(path, start, 60000, recipes[i % 2][i % 50 == 25]);
    // The same layout again, to know where its media data lies.
    RecordingSpec recipe = recipes[i % 2][i % 50 == 25];
    recipe.durationMs = 60000;
    recipe.idit = FormatLocalTime(start, "%Y-%m-%d %H:%M:%S");
    const Layout layout = ContainerForFileName(path) == VideoContainer::Avi ? AviRecording(recipe)
                                                                            : IsoRecording(recipe);
    std::vector<Stretch> stretches;
    uint64_t at = 0;
    for (const Segment& s : layout) {
      if (!s.bytes.data().empty()) {
        if (!stretches.empty() && stretches.back().offset + stretches.back().size == at)
          stretches.back().size += s.bytes.size();
        else
          stretches.push_back({at, s.bytes.size()});
        card->largestStretch = std::max(card->largestStretch, stretches.back().size);
      }
      at += s.bytes.size() + s.hole;
    }
    card->files.emplace_back(path, std::move(stretches));
  }
  return *card;
}

// Peak resident memory of this process since the last reset, in bytes.
uint64_t PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_ReadOnceFloor(benchmark::State& state) {
  const Card& card = CardOf(static_cast<int>(state.range(0)));
  std::vector<char> buffer(card.largestStretch);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& [path, stretches] : card.files) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) state.SkipWithError("cannot open a recording");
      for (const Stretch& s : stretches)
        bytes +=
            static_cast<uint64_t>(::pread(fd, buffer.data(), s.size, static_cast<off_t>(s.offset)));
      ::close(fd);
    }
  }
  state.counters["bytes_read_per_recording"] =
      double(bytes) / double(state.iterations()) / double(card.files.size());
  state.counters["us_per_recording"] =
      benchmark::Counter(double(card.files.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_FindAllIncidents(benchmark::State& state) {
  const Card& card = CardOf(static_cast<int>(state.range(0)));
  const size_t recordings = card.files.size();
  uint64_t bytes = 0, searchBytes = 0, peak = 0;
  size_t incidents = 0;
  double openSeconds = 0;
  for (auto _ : state) {
    const uint64_t before = ProcessReadChars();
    const auto start = std::chrono::steady_clock::now();
    CVideoMountMgr library;
    library.Init(nullptr, nullptr, nullptr);
    library.Open(card.root, "");
    openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t opened = ProcessReadChars();
    state.PauseTiming();
    ResetPeakResident();
    const uint64_t base = PeakResident();
    state.ResumeTiming();
    const TripIncidents found = FindAllIncidents(library, IncidentThresholds{});
    bytes += ProcessReadChars() - before;
    searchBytes += ProcessReadChars() - opened;
    state.PauseTiming();
    peak = std::max(peak, PeakResident() - std::min(base, PeakResident()));
    state.ResumeTiming();
    incidents = found.incidents.size();
    if (library.GetFileCount() != static_cast<int>(recordings))
      state.SkipWithError("the card did not open whole");
  }
  state.counters["incidents"] = double(incidents);
  // Of the time, what opening the card takes (the header walk of every recording).
  state.counters["open_ms"] = openSeconds * 1e3 / double(state.iterations());
  state.counters["bytes_read_per_recording"] =
      double(bytes) / double(state.iterations()) / double(recordings);
  // Of those, what the search itself reads after the card is open: the telemetry blocks.
  state.counters["search_bytes_per_recording"] =
      double(searchBytes) / double(state.iterations()) / double(recordings);
  // Memory the search itself takes beyond what the process held when it began.
  state.counters["search_peak_MB"] = double(peak) / 1e6;
  state.counters["us_per_recording"] =
      benchmark::Counter(double(recordings), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void BM_ReadTelemetry(benchmark::State& state) {
  const Card& card = CardOf(static_cast<int>(state.range(0)));
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  library.Open(card.root, "");
  size_t fixes = 0;
  for (auto _ : state) {
    RecordingTelemetry t;
    std::string error;
    for (int i = 0; i < library.GetFileCount(); ++i) {
      ReadRecordingTelemetry(library, i, t, error, kTelemetryAll | kTelemetryMotionOnly);
      fixes += t.fixes.size();
    }
  }
  state.counters["fixes_per_recording"] =
      double(fixes) / double(state.iterations()) / double(card.files.size());
  state.counters["us_per_recording"] =
      benchmark::Counter(double(card.files.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_DetectInMemory(benchmark::State& state) {
  const int recordings = static_cast<int>(state.range(0));
  std::vector<RecordingTelemetry> kinds(2);
  for (int hardStop = 0; hardStop < 2; ++hardStop) {
    const RecordingSpec recipe = MinuteSpec(GpsLayout::Gps0TopLevel, hardStop);
    RecordingTelemetry& r = kinds[hardStop];
    r.uiDurationMs = 60000;
    r.dblGpsRate = recipe.gpsRate;
    r.dblGsensorRate = recipe.gsensorRate;
    r.fixes = DecodeCameraFixes(recipe.fixes, false, recipe.gpsRate);
    r.samples = DecodeCameraSamples(recipe.samples, recipe.gsensorRange, recipe.gsensorRate);
  }
  size_t incidents = 0;
  for (auto _ : state) {
    CIncidentScanner scanner(IncidentThresholds{});
    for (int i = 0; i < recordings; ++i) {
      RecordingTelemetry& r = kinds[i % 50 == 25];
      r.iRecording = i;
      scanner.Add(r);
    }
    incidents = scanner.Finish().size();
  }
  state.counters["incidents"] = double(incidents);
  state.counters["us_per_recording"] =
      benchmark::Counter(double(recordings), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void BM_EventsProcess(benchmark::State& state) {
  const Card& card = CardOf(static_cast<int>(state.range(0)));
  const std::string& root = card.root;
  RunProcess({CliPath(), "events", "--json", root});  // warm the page cache
  size_t lines = 0;
  for (auto _ : state) {
    const ProcessResult r = RunProcess({CliPath(), "events", "--json", root});
    if (r.status != 0) state.SkipWithError(("events failed: " + r.err).c_str());
    lines = SplitLines(r.out).size();
  }
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  state.counters["incidents"] = double(lines);
  state.counters["children_peak_MB"] = double(usage.ru_maxrss) * 1024 / 1e6;
  state.counters["us_per_recording"] =
      benchmark::Counter(double(card.files.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Smallest card first, so that the children's peak memory of each size is its own.
BENCHMARK(BM_ReadOnceFloor)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FindAllIncidents)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadTelemetry)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DetectInMemory)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EventsProcess)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
