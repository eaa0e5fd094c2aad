// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one playback tick for the time read-outs and the trip timeline: the texts (the
// recording's and the trip's position, the frame's clock time) and the timeline's cursor, on
// a trip of 30 one-minute recordings with incidents marked. The window calls this ten times a
// second; the read-out's texts change once a second.
//   BM_ReadoutTick/newSecond:0    a tick within the second shown (the usual one)
//   BM_ReadoutTick/newSecond:1    every tick a new second: texts formatted again
//   BM_ReadoutTickRepaint         a new second and both controls painted (the most a tick does)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "app/playbackreadouts.h"
#include "core/library/videomountmgr.h"
#include "recordingcard.h"
#include "tempdir.h"
#include "widgets/timereadout.h"
#include "widgets/triptimeline.h"

namespace {

constexpr int kRecordings = 30;
constexpr int64_t kLengthMs = 60000;

struct Rig {
  Rig() {
    const int64_t t0 = 1780000000;
    for (int i = 0; i < kRecordings; ++i)
      tarvik::test::WriteRecording(dir.path() + "/FILE" + std::to_string(1000 + i) + ".MP4",
                                   t0 + i * 60, kLengthMs);
    library.Init(nullptr, nullptr, nullptr);
    library.Open(dir.path(), "");
    library.SelectFile(kRecordings / 2);
    for (int i = 0; i < 40; ++i) {
      Incident incident;
      incident.kind = static_cast<IncidentKind>(i % kIncidentKindCount);
      incident.iRecording = i % kRecordings;
      incident.llMs = 30000;
      incident.llTripMs = incident.iRecording * kLengthMs + 30000;
      incident.dblPeak = 1.5;
      incidents.push_back(incident);
    }
    window.resize(1900, 1000);
    readouts = new CPlaybackReadouts(
        window, library, [this](int) -> const std::vector<Incident>& { return incidents; },
        [](int, int64_t) {});
    readouts->Place(QRect(470, 4, 700, 40), QRect(5, 700, 1400, 14), QRect(1800, 2, 25, 25));
    readouts->OnRecordingOpened();
  }
  tarvik::test::TempDir dir;
  CVideoMountMgr library;
  std::vector<Incident> incidents;
  QWidget window;
  CPlaybackReadouts* readouts = nullptr;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_ReadoutTick(benchmark::State& state) {
  Rig& rig = TheRig();
  const int64_t step = state.range(0) ? 1000 : 100;
  int64_t ms = 0;
  for (auto _ : state) {
    ms = (ms + step) % kLengthMs;
    rig.readouts->ShowPosition(ms);
  }
  // What was shown, so a rig that showed nothing cannot pass for a fast one.
  state.SetLabel((rig.readouts->Readout()->GetPositionText() + QStringLiteral(" | ") +
                  rig.readouts->Readout()->GetClockText())
                     .toStdString());
}
BENCHMARK(BM_ReadoutTick)->ArgName("newSecond")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadoutTickRepaint(benchmark::State& state) {
  Rig& rig = TheRig();
  QImage readout(rig.readouts->Readout()->size(), QImage::Format_ARGB32_Premultiplied);
  QImage timeline(rig.readouts->Timeline()->size(), QImage::Format_ARGB32_Premultiplied);
  int64_t ms = 0;
  for (auto _ : state) {
    ms = (ms + 1000) % kLengthMs;
    rig.readouts->ShowPosition(ms);
    rig.readouts->Readout()->render(&readout);
    rig.readouts->Timeline()->render(&timeline);
    benchmark::DoNotOptimize(readout.constBits());
    benchmark::DoNotOptimize(timeline.constBits());
  }
}
BENCHMARK(BM_ReadoutTickRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
