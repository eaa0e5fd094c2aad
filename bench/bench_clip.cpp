// Clip cost: a 20 s clip over the boundary of two 1080p recordings (real H.264 at 30 frames a
// second with AAC sound, made by ffmpeg once and cached, with the camera's telemetry), saved
// as MP4 by stream copy plus GPX and CSV. Wall time per clip (warm cache), and the MP4's size
// against the bytes of the source packets it was cut from (from the key frame at or before
// the start to the end), which stream copy should match within a few per cent.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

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

const Card& TheCard() {
  static const std::unique_ptr<Card> card = [] {
    auto c = std::make_unique<Card>();
    ClipSpec recipe;
    recipe.width = 1920;
    recipe.height = 1080;
    recipe.fps = 30;
    recipe.seconds = kSeconds;
    recipe.audio = true;
    c->clip = MakeClip(recipe);
    if (c->clip.empty()) return c;
    const FixTime starts[] = {{2024, 3, 4, 5, 0, 0}, {2024, 3, 4, 5, 0, kSeconds}};
    for (int k = 0; k < 2; ++k) {
      CameraTelemetry t;
      t.gpsRate = 10;
      t.fixes = StraightDrive(kSeconds, 10, 50, starts[k]);
      t.samples.assign(kSeconds * 10, GSensorSample{1, 2, 16});
      WriteCameraRecording(c->dir / ("FILE000" + std::to_string(k + 1) + ".MP4"), c->clip, t);
    }
    fs::create_directories(c->dir / "out");
    return c;
  }();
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

void BM_Clip20sOverTwo1080pRecordings(benchmark::State& state) {
  const Card& card = TheCard();
  if (card.clip.empty()) {
    state.SkipWithError("ffmpeg could not make the 1080p recordings");
    return;
  }
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
  library.Open(card.dir.path(), "");
  if (library.GetFileCount() != 2 || library.GetGroups().size() != 1) {
    state.SkipWithError("the two recordings did not open as one trip");
    return;
  }
  // 10 s before and after the boundary, as the window's default around a position.
  const ClipRequest request{0, kSeconds * 1000, 10000, 10000};
  std::string error;
  const std::unique_ptr<IClipRemuxer> remuxer = LoadClipRemuxer(error);
  if (!remuxer) {
    state.SkipWithError(error.c_str());
    return;
  }
  ClipResult result;
  for (auto _ : state) {
    result = SaveClip(library, request, card.dir / "out", *remuxer);
    if (!result.ok) state.SkipWithError(result.error.c_str());
  }
  if (!result.ok) return;
  const double start = (kSeconds * 1000 - 10000 - result.llKeyFrameLeadMs) / 1000.0;
  const uint64_t source = PacketBytes(library.GetFilePath(0), start, kSeconds) +
                          PacketBytes(library.GetFilePath(1), 0, 10);
  const uint64_t written = fs::file_size(result.strVideoPath);
  state.counters["clip_s"] = result.llDurationMs / 1000.0;
  state.counters["source_MB"] = source / 1e6;
  state.counters["clip_MB"] = written / 1e6;
  state.counters["size_vs_source_pct"] =
      100.0 * (double(written) - double(source)) / double(source);
}
BENCHMARK(BM_Clip20sOverTwo1080pRecordings)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
