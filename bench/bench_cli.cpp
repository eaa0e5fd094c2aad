// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's start, as whole processes beside their floors, run in turn (A B A B ...)
// so a drift of the machine's speed touches both:
//  BM_Help: `tarvik-cli --help` beside a bare process start (readfloor with nothing to read).
//  BM_Scan100: `tarvik-cli scan` of 100 recordings (sparse, the three containers, as
//    bench_library's card) beside readfloor listing the same folders and reading the same byte
//    ranges of each recording once (taken from strace of one scan, overlapping reads merged).
// Counters: the medians of each side in ms and the median of the pairwise ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/recording/timeutil.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tempdir.h"

using namespace tarvik::test;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs a and b in turn, once per iteration, after a warm-up of each.
void Pair(benchmark::State& state, const std::vector<std::string>& a,
          const std::vector<std::string>& b, const char* aName) {
  if (RunMs(a) < 0 || RunMs(b) < 0) {
    state.SkipWithError("a command failed");
    return;
  }
  std::vector<double> as, bs, ratios;
  for (auto _ : state) {
    const double ta = RunMs(a), tb = RunMs(b);
    if (ta < 0 || tb < 0) {
      state.SkipWithError("a command failed");
      return;
    }
    state.SetIterationTime(ta / 1000);
    as.push_back(ta);
    bs.push_back(tb);
    ratios.push_back(ta / tb);
  }
  state.counters[std::string(aName) + "_ms"] = Median(as);
  state.counters["floor_ms"] = Median(bs);
  state.counters["ratio"] = Median(ratios);
}

const std::string kFloor = TARVIK_READFLOOR;

void BM_Help(benchmark::State& state) {
  static const TempDir dir;
  const std::string empty = dir / "nothing.plan";
  std::ofstream(empty).flush();
  Pair(state, {CliPath(), "--help"}, {kFloor, empty}, "help");
}
BENCHMARK(BM_Help)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

RecordingSpec MinuteSpec(GpsLayout layout) {
  RecordingSpec recipe;
  recipe.gpsRate = 10;
  recipe.gpsLayout = layout;
  recipe.mediaBytes = 150ull << 20;
  for (int i = 0; i < 600; ++i)
    recipe.fixes.push_back(
        MakeFix(48.1 + i * 1e-5, 11.5, 500, 50, 90, true, {2024, 3, 4, 5, 0, i / 10}));
  recipe.samples.assign(600, GSensorSample{1, 2, 64});
  return recipe;
}

struct Card {
  TempDir dir;
  std::string plan;
  std::string error;
  int files = 0;
  long long bytes = 0;  // read once each
};

// What one scan lists and reads, from strace: folders, files and the ranges read of each.
std::string ScanPlan(const std::string& root, const std::string& folder, Card& card) {
  std::string& error = card.error;
  const std::string trace = folder + "/scan.strace";
  const ProcessResult r =
      RunProcess({"/usr/bin/strace", "-f", "-s", "0", "-e", "trace=openat,read,pread64,close", "-o",
                  trace, CliPath(), "scan", root});
  if (r.status != 0) {
    error = "strace of the scan failed (install strace): " + r.err;
    return {};
  }
  struct File {
    bool folder = false;
    std::vector<std::pair<long long, long long>> ranges;  // [from, to)
  };
  std::map<std::string, File> files;
  std::vector<std::string> order;
  std::map<int, std::pair<std::string, long long>> open;  // fd -> path, position
  const std::regex openat(R"re(openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+)[^)]*\) = (\d+))re");
  const std::regex pread(R"re(pread64\((\d+), .*, (\d+), (\d+)\) = (\d+))re");
  const std::regex read(R"re( read\((\d+), .*, (\d+)\) = (\d+))re");
  const std::regex close(R"re(close\((\d+)\))re");
  std::smatch m;
  for (const std::string& line : SplitLines(ReadFileText(trace))) {
    if (std::regex_search(line, m, openat)) {
      const std::string path = m[1];
      if (path.rfind(root, 0) != 0) continue;
      if (!files.count(path)) order.push_back(path);
      files[path].folder = m[2].str().find("O_DIRECTORY") != std::string::npos;
      open[std::stoi(m[3])] = {path, 0};
    } else if (std::regex_search(line, m, pread)) {
      const auto it = open.find(std::stoi(m[1]));
      const long long n = std::stoll(m[4]), at = std::stoll(m[3]);
      if (it != open.end() && n > 0) files[it->second.first].ranges.push_back({at, at + n});
    } else if (std::regex_search(line, m, read)) {
      const auto it = open.find(std::stoi(m[1]));
      const long long n = std::stoll(m[3]);
      if (it == open.end() || n <= 0) continue;
      const long long at = it->second.second;
      files[it->second.first].ranges.push_back({at, at + n});
      it->second.second += n;
    } else if (std::regex_search(line, m, close)) {
      open.erase(std::stoi(m[1]));
    }
  }
  std::string plan;
  for (const std::string& path : order) {
    File& f = files[path];
    if (f.folder) {
      plan += "D " + path + "\n";
      continue;
    }
    plan += "F " + path + "\n";
    ++card.files;
    std::sort(f.ranges.begin(), f.ranges.end());
    for (size_t i = 0; i < f.ranges.size();) {
      long long from = f.ranges[i].first, to = f.ranges[i].second;
      for (++i; i < f.ranges.size() && f.ranges[i].first <= to; ++i)
        to = std::max(to, f.ranges[i].second);
      plan += "R " + std::to_string(from) + " " + std::to_string(to - from) + "\n";
      card.bytes += to - from;
    }
  }
  const std::string planPath = folder + "/scan.plan";
  std::ofstream(planPath) << plan;
  return planPath;
}

const Card& TheCard() {
  static const std::unique_ptr<Card> card = [] {
    auto c = std::make_unique<Card>();
    const RecordingSpec track = MinuteSpec(GpsLayout::GpsTrack);
    const RecordingSpec gps0 = MinuteSpec(GpsLayout::Gps0TopLevel);
    const int64_t t0 = LocalTimeToTime(2024, 3, 4, 5, 0, 0);
    for (int i = 0; i < 100; ++i) {
      char rel[64];
      const char* ext = i % 10 == 9 ? "AVI" : i % 10 == 8 ? "MOV" : "MP4";
      std::snprintf(rel, sizeof rel, "/card/DCIM/%03dMEDIA/FILE%04d.%s", 100 + i / 50, i, ext);
      WriteRecording(c->dir.path() + rel, t0 + i * 60, 60000, i % 2 ? track : gps0);
    }
    c->plan = ScanPlan(c->dir / "card", c->dir.path(), *c);
    return c;
  }();
  return *card;
}

void BM_Scan100(benchmark::State& state) {
  const Card& card = TheCard();
  if (card.plan.empty()) {
    state.SkipWithError(card.error.c_str());
    return;
  }
  if (card.files != 100) {
    state.SkipWithError("the scan's trace does not show the 100 recordings opened");
    return;
  }
  Pair(state, {CliPath(), "scan", card.dir / "card"}, {kFloor, card.plan}, "scan");
  state.counters["bytes_read"] = double(card.bytes);
}
BENCHMARK(BM_Scan100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
