// SPDX-License-Identifier: GPL-3.0-or-later
// Clip cost, each figure beside its floor or peer in the same run:
//  BM_Clip20s: a 20 s clip over the boundary of two 1080p recordings (real H.264 at 30 frames a
//    second with AAC sound, made by ffmpeg once and cached, with the camera's telemetry), saved
//    as MP4 by stream copy plus GPX and CSV, in turn with the copy floor: reading as many bytes
//    of the two recordings as the clip holds and writing them to a new file, flushed to disk as
//    a clip is (the floor left unflushed is shown beside it). Also the MP4's size against the
//    source packets it was cut from (from the key frame at or before the start to the end), which
//    stream copy should match within a few per cent, and the bytes written against the clip's size.
//  BM_Clip20sVsFfmpeg: the same clip as whole processes, `tarvik-cli clip` in turn with ffmpeg's
//    stream copy of the same span (its concat demuxer, index moved to the front as ours is).
//  BM_Clip600s: a 600 s clip over ten one-minute 1080p recordings: bytes written against its
//    size, time against the copy floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "camerarecording.h"
#include "clip/cliploader.h"
#include "core/clips/clipsaver.h"
#include "runprocess.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 30;

struct Card {
  TempDir dir;
  std::string clip;
};

// count recordings of seconds each, one trip, from one ffmpeg clip.
std::unique_ptr<Card> MakeCard(int count, int seconds) {
  auto c = std::make_unique<Card>();
  ClipSpec recipe;
  recipe.width = 1920;
  recipe.height = 1080;
  recipe.fps = 30;
  recipe.seconds = seconds;
  recipe.audio = true;
  c->clip = MakeClip(recipe);
  if (c->clip.empty()) return c;
  fs::create_directories(c->dir / "card");
  for (int k = 0; k < count; ++k) {
    const int at = k * seconds;
    CameraTelemetry t;
    t.gpsRate = 10;
    t.fixes = StraightDrive(seconds, 10, 50, {2024, 3, 4, 5, at / 60, at % 60});
    t.samples.assign(seconds * 10, GSensorSample{1, 2, 16});
    char name[32];
    std::snprintf(name, sizeof name, "FILE%04d.MP4", k + 1);
    WriteCameraRecording(c->dir / (std::string("card/") + name), c->clip, t);
  }
  fs::create_directories(c->dir / "out");
  return c;
}

const Card& TwoRecordings() {
  static const std::unique_ptr<Card> card = MakeCard(2, kSeconds);
  return *card;
}

// Bytes of the packets of both streams with a presentation time in [from, to) seconds.
uint64_t PacketBytes(const std::string& file, double from, double to) {
  const ProcessResult r = RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                      "packet=pts_time,size", "-of", "csv=p=0", file});
  uint64_t bytes = 0;
  for (const std::string& line : SplitLines(r.out)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const double t = std::stod(line.substr(0, comma));
    if (t >= from && t < to) bytes += std::stoull(line.substr(comma + 1));
  }
  return bytes;
}

// Bytes this process has handed to write system calls so far (wchar of /proc/self/io).
uint64_t WrittenChars() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// The copy floor: bytes bytes read from the sources (an even share from the end of each) and
// written once to target, flushed to disk.
bool CopyFloor(const std::vector<std::string>& sources, uint64_t bytes, const std::string& target,
               bool flush = true) {
  static std::vector<char> buffer(1 << 20);
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  uint64_t left = bytes;
  // An even share from the end of each source, round again while bytes are left.
  for (size_t k = 0; left > 0 && k < 4 * sources.size(); ++k) {
    const std::string& source = sources[k % sources.size()];
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) break;
    const uint64_t size = fs::file_size(source);
    const uint64_t share = std::min({left, size, bytes / sources.size() + 1});
    uint64_t at = size - share;
    for (uint64_t todo = share; todo > 0;) {
      const ssize_t n = ::pread(in, buffer.data(), std::min<uint64_t>(todo, buffer.size()), at);
      if (n <= 0 || ::write(out, buffer.data(), n) != n) break;
      at += n;
      todo -= n;
      left -= n;
    }
    ::close(in);
  }
  const bool ok = !flush || ::fsync(out) == 0;
  ::close(out);
  ::unlink(target.c_str());
  return ok && left == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Clips of request in turn with the copy floor; counters as the file header says.
void ClipBesideFloor(benchmark::State& state, const Card& card, const ClipRequest& request,
                     int recordings) {
  if (card.clip.empty()) {
    state.SkipWithError("ffmpeg could not make the 1080p recordings");
    return;
  }
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  library.Open(card.dir / "card", "");
  if (library.GetFileCount() != recordings || library.GetGroups().size() != 1) {
    state.SkipWithError("the recordings did not open as one trip");
    return;
  }
  std::string error;
  const std::unique_ptr<IClipRemuxer> remuxer = LoadClipRemuxer(error);
  if (!remuxer) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::string> sources;
  for (int i = 0; i < recordings; ++i) sources.push_back(library.GetFilePath(i));
  ClipResult result = SaveClip(library, request, card.dir / "out", *remuxer);  // warm
  if (!result.ok) {
    state.SkipWithError(result.error.c_str());
    return;
  }
  std::vector<double> clips, floors, ratios, unflushed;
  uint64_t written = 0, size = 0;
  for (auto _ : state) {
    const uint64_t before = WrittenChars();
    auto start = std::chrono::steady_clock::now();
    result = SaveClip(library, request, card.dir / "out", *remuxer);
    const double clipMs = Ms(start);
    written = WrittenChars() - before;
    if (!result.ok) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    size = fs::file_size(result.strVideoPath) + fs::file_size(result.strGpxPath) +
           fs::file_size(result.strCsvPath);
    start = std::chrono::steady_clock::now();
    if (!CopyFloor(sources, fs::file_size(result.strVideoPath), card.dir / "floor")) {
      state.SkipWithError("the copy floor failed");
      return;
    }
    const double floorMs = Ms(start);
    start = std::chrono::steady_clock::now();
    CopyFloor(sources, fs::file_size(result.strVideoPath), card.dir / "floor", false);
    unflushed.push_back(Ms(start));
    state.SetIterationTime(clipMs / 1000);
    clips.push_back(clipMs);
    floors.push_back(floorMs);
    ratios.push_back(clipMs / floorMs);
  }
  state.counters["clip_s"] = result.llDurationMs / 1000.0;
  state.counters["clip_MB"] = fs::file_size(result.strVideoPath) / 1e6;
  state.counters["clip_ms"] = Median(clips);
  state.counters["floor_ms"] = Median(floors);
  state.counters["vs_floor"] = Median(ratios);
  // The same copy left in the page cache: what a writer that does not flush would pay.
  state.counters["floor_unflushed_ms"] = Median(unflushed);
  state.counters["written_vs_size"] = double(written) / double(size);
}

void BM_Clip20s(benchmark::State& state) {
  const Card& card = TwoRecordings();
  // 10 s before and after the boundary, as the window's default around a position.
  const ClipRequest request{0, kSeconds * 1000, 10000, 10000};
  ClipBesideFloor(state, card, request, 2);
  if (card.clip.empty()) return;
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  library.Open(card.dir / "card", "");
  std::string error;
  const std::unique_ptr<IClipRemuxer> remuxer = LoadClipRemuxer(error);
  if (!remuxer) return;
  const ClipResult result = SaveClip(library, request, card.dir / "out", *remuxer);
  if (!result.ok) return;
  const double start = (kSeconds * 1000 - 10000 - result.llKeyFrameLeadMs) / 1000.0;
  const uint64_t source = PacketBytes(library.GetFilePath(0), start, kSeconds) +
                          PacketBytes(library.GetFilePath(1), 0, 10);
  const uint64_t clip = fs::file_size(result.strVideoPath);
  state.counters["source_MB"] = source / 1e6;
  state.counters["size_vs_source_pct"] = 100.0 * (double(clip) - double(source)) / double(source);
}
BENCHMARK(BM_Clip20s)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_Clip20sVsFfmpeg(benchmark::State& state) {
  const Card& card = TwoRecordings();
  if (card.clip.empty()) {
    state.SkipWithError("ffmpeg could not make the 1080p recordings");
    return;
  }
  const std::string first = card.dir / "card/FILE0001.MP4", second = card.dir / "card/FILE0002.MP4";
  const std::string list = card.dir / "span.txt";
  std::ofstream(list) << "file '" << first << "'\ninpoint " << kSeconds - 10 << "\nfile '" << second
                      << "'\noutpoint 10\n";
  const std::vector<std::string> ours = {CliPath(),  "clip",
                                         "--at",     first + "@" + std::to_string(kSeconds),
                                         "--before", "10",
                                         "--after",  "10",
                                         "--out",    card.dir / "out"};
  const std::vector<std::string> peer = {"/usr/bin/ffmpeg",
                                         "-nostdin",
                                         "-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "concat",
                                         "-safe",
                                         "0",
                                         "-i",
                                         list,
                                         "-map",
                                         "0:v:0",
                                         "-map",
                                         "0:a:0",
                                         "-c",
                                         "copy",
                                         "-movflags",
                                         "+faststart",
                                         card.dir / "out/ffmpeg.mp4"};
  if (RunMs(ours) < 0 || RunMs(peer) < 0) {
    state.SkipWithError("a command failed");
    return;
  }
  std::vector<double> as, bs, ratios;
  for (auto _ : state) {
    const double a = RunMs(ours), b = RunMs(peer);
    if (a < 0 || b < 0) {
      state.SkipWithError("a command failed");
      return;
    }
    state.SetIterationTime(a / 1000);
    as.push_back(a);
    bs.push_back(b);
    ratios.push_back(a / b);
  }
  state.counters["tarvik_cli_ms"] = Median(as);
  state.counters["ffmpeg_ms"] = Median(bs);
  state.counters["vs_ffmpeg"] = Median(ratios);
}
BENCHMARK(BM_Clip20sVsFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_Clip600s(benchmark::State& state) {
  static const std::unique_ptr<Card> card = MakeCard(10, 60);
  // The whole trip: 300 s either side of the middle.
  ClipBesideFloor(state, *card, {4, 60000, 300000, 300000}, 10);
}
BENCHMARK(BM_Clip600s)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
