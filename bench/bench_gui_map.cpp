// SPDX-License-Identifier: GPL-3.0-or-later
// The map under a long recording: a 30-minute track at 10 fixes per second arrives as 18,002
// statements in one go (the two lines cleared, then the track plotted, as the library sends it);
// measured until the page reports all points drawn. Also a 1-minute track, and one position
// update while the long track is shown. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <QTimer>
#include <chrono>

#include "core/commonutil.h"
#include "map/mapstatements.h"
#include "maprig.h"

using namespace benchmap;

namespace {

int Drawn(const char* what) {
  return Eval(QStringLiteral("tarvikState(false).%1").arg(QLatin1String(what))).toInt();
}

// A track as the camera records it: a slow curve, 10 fixes per second.
GeoPoint TrackPoint(int i) {
  double t = i / 18000.0;
  return {22.53 + 0.05 * t, 114.05 + 0.08 * t * t};
}

void LoadTrack(benchmark::State& state) {
  const int fixes = static_cast<int>(state.range(0));
  std::vector<GeoPoint> points;
  for (int i = 0; i < fixes; ++i) points.push_back(TrackPoint(i * (18000 / fixes)));
  for (auto _ : state) {
    g_rig->map->ClearTrack();
    if (!WaitFor([] { return Drawn("pathCount") == 0; })) state.SkipWithError("no page");
    auto start = std::chrono::steady_clock::now();
    g_rig->map->ClearDriven();
    g_rig->map->ClearTrack();
    g_rig->map->PlotTrack(points);
    if (!WaitFor([&] { return Drawn("pathCount") == fixes; })) state.SkipWithError("not drawn");
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
  }
  state.counters["statements"] = fixes + 2;
}
BENCHMARK(LoadTrack)
    ->Arg(18000)
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One movpos while the 18,000-point track is shown: from the call until the travelled line has
// its new point drawn (the page draws at the next animation frame).
void MovePosWithLongTrack(benchmark::State& state) {
  std::vector<GeoPoint> points;
  for (int i = 0; i < 18000; ++i) points.push_back(TrackPoint(i));
  g_rig->map->ClearTrack();
  g_rig->map->PlotTrack(points);
  g_rig->map->ClearDriven();
  if (!WaitFor([] { return Drawn("pathCount") == 18000 && Drawn("drivedCount") == 0; }))
    state.SkipWithError("track not drawn");
  int drawn = 0;
  int i = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    g_rig->map->MovePos(MinutesToDegrees(22.3200 + (i % 100) * 0.0001),
                        MinutesToDegrees(114.0300 + (i % 100) * 0.0001), 0);
    ++i;
    ++drawn;
    if (!WaitFor([&] { return Drawn("drivedCount") == drawn; })) state.SkipWithError("no move");
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
  }
}

BENCHMARK(MovePosWithLongTrack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The page's own work for one movpos with the long track shown (left by the benchmark above) (the
// map recentres, which makes Leaflet clip and redraw the lines), without the wait for the next
// animation frame.
void MovePosPageCost(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    double ms = Eval(QStringLiteral("(function () { var t = performance.now(); movpos(%1, %2);"
                                    " redraw(); map._renderer && map._renderer._redraw &&"
                                    " map._renderer._redraw(); return performance.now() - t; })()")
                         .arg(22.54 + (i % 100) * 0.0002, 0, 'f', 6)
                         .arg(114.06 + (i % 100) * 0.0002, 0, 'f', 6))
                    .toDouble();
    ++i;
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(MovePosPageCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  return benchmap::RunMapBenchmarks(argc, argv, [](MapRig& rig) {
    rig.settings->SaveOsmTileUrl("");  // offline: no tiles
  });
}
