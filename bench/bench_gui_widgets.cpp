// The owner-drawn controls' costs that the user can feel: one repaint of the G-sensor chart
// during playback, and rendering a picture button's looks again (after a resize or a move to
// a screen of another scale).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gdipbutton.h"
#include "gsensorctrl.h"

namespace {

// A 30-minute recording at 10 samples per second, loaded the way the library loads it, with
// the cursor in the middle.
void LoadThirtyMinutes(CGSensorCtrl& chart) {
  std::vector<GSensorSample> samples(30 * 60 * 10);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i);
    samples[i] = {static_cast<int8_t>(60 * std::sin(t / 13)),
                  static_cast<int8_t>(40 * std::cos(t / 7)),
                  static_cast<int8_t>(64 + 20 * std::sin(t / 3))};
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
