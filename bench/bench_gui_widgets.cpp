// SPDX-License-Identifier: GPL-3.0-or-later
// The owner-drawn controls' costs that the user can feel: one repaint of the G-sensor chart
// and of the speed read-out during playback, and rendering a picture button's looks again
// (after a resize or a move to a screen of another scale).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/speedlabelstatic.h"

namespace {

// A 30-minute recording at 10 samples per second, loaded the way the library loads it, with
// the cursor in the middle.
void LoadThirtyMinutes(CGSensorCtrl& chart) {
  std::vector<GSensorPoint> samples(30 * 60 * 10);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i);
    samples[i] = {static_cast<int64_t>(i) * 100, 60 * std::sin(t / 13) / 64,
                  40 * std::cos(t / 7) / 64, (64 + 20 * std::sin(t / 3)) / 64};
  }
  chart.ClearData();
  chart.SetRange(2.0, 2.0);
  chart.ClearData();
  chart.AddSamples(samples.data(), samples.size());
  chart.UpdateTimeBase();
  chart.SetSampleRate(0.01);
  chart.SetPixelsPerMs(0.01);
  chart.SetWindowMode(2);
  chart.SetCurrentTime(15 * 60 * 1000);
}

void BM_ChartRepaint(benchmark::State& state) {
  CGSensorCtrl chart;
  chart.resize(1900, 200);
  LoadThirtyMinutes(chart);
  QImage target(1900, 200, QImage::Format_ARGB32_Premultiplied);
  int ms = 15 * 60 * 1000;
  for (auto _ : state) {
    chart.SetCurrentTime(ms += 100);  // the cursor moves as during playback
    chart.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_ChartRepaint)->Unit(benchmark::kMillisecond);

void BM_ButtonLooksAt2x(benchmark::State& state) {
  RenderButtonLooks(129, 132, QSize(48, 48), 2.0);  // the pictures are parsed once per program
  for (auto _ : state) {
    ButtonLooks looks = RenderButtonLooks(129, 132, QSize(48, 48), 2.0);
    benchmark::DoNotOptimize(looks.grey.cacheKey());
  }
}
BENCHMARK(BM_ButtonLooksAt2x)->Unit(benchmark::kMillisecond);

// The playback clock repaints the read-out on every tick, while the speed itself changes only
// with a new fix: argument 0 repaints the same speed, 1 a new speed on every repaint.
void BM_SpeedLabelRepaint(benchmark::State& state) {
  const bool newSpeed = state.range(0) != 0;
  const qreal dpr = static_cast<qreal>(state.range(1));
  CSpeedLabelStatic label;
  label.resize(90, 32);  // its size in the main window at scale 1
  QImage target((QSizeF(label.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  target.setDevicePixelRatio(dpr);
  int kmh = 88;
  label.SetSpeed(kmh, true);
  for (auto _ : state) {
    if (newSpeed) label.SetSpeed(kmh = (kmh + 1) % 200, true);
    label.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_SpeedLabelRepaint)
    ->ArgNames({"newSpeed", "dpr"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
