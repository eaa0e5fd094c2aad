// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/gsensorchart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/library/libraryviews.h"  // ChartWindowMode

namespace gsensorchart {

int ClampToInt(double value) {
  // NaN compares false with both limits, so it has to be caught before the cast, which is
  // undefined for values outside int.
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<int>::min();
  constexpr double kMax = std::numeric_limits<int>::max();
  if (value <= kMin) return std::numeric_limits<int>::min();
  if (value >= kMax) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

QRect PlotRect(const QRect& client) {
  const int left = client.left() + kPlotMarginLeft;
  const int top = client.top() + kPlotMarginTop;
  const int width = std::max(0, client.width() - kPlotMarginLeft - kPlotMarginRight);
  const int height = std::max(0, client.height() - kPlotMarginTop - kPlotMarginBottom);
  return QRect(left, top, width, height);
}

double TotalTime(std::size_t sampleCount, double samplesPerMs) {
  // The library hands over rate 0 for a G-sensor block too short to hold its rate byte.
  if (!std::isfinite(samplesPerMs) || samplesPerMs <= 0) return 0;
  const double total = static_cast<double>(sampleCount) / samplesPerMs;
  return std::isfinite(total) ? total : 0;
}

double WindowLength(int mode, double totalMs, double fixedMs, int plotWidth, double pixelsPerMs) {
  switch (mode) {
    case kChartWholeRecording:
      return std::clamp(totalMs, kMinWholeWindowMs, kMaxWholeWindowMs);
    case kChartFixedLength:
      return fixedMs;
    case kChartByScale: {
      if (!std::isfinite(pixelsPerMs) || pixelsPerMs <= 0) return 0;
      const double length = plotWidth / pixelsPerMs;
      return std::isfinite(length) ? length : 0;
    }
    default:
      return 0;
  }
}

int DrawWindowLength(int mode, std::size_t sampleCount, double samplesPerMs, double fixedMs,
                     int plotWidth, double pixelsPerMs) {
  int length = 0;
  switch (mode) {
    case kChartWholeRecording:
      length = ClampToInt(TotalTime(sampleCount, samplesPerMs));
      break;
    case kChartFixedLength:
      length = ClampToInt(fixedMs);
      break;
    case kChartByScale:
      length = ClampToInt(WindowLength(kChartByScale, 0, 0, plotWidth, pixelsPerMs));
      break;
    default:
      break;
  }
  // The result is positive in every mode, so callers can divide by it; a length under 1 ms
  // truncates to 0 and gets the default too.
  return length > 0 ? length : kDefaultDrawWindowMs;
}

double ZoomedWindow(double chosen, int notches, double modeMs) {
  if (!(modeMs > 0) || !std::isfinite(modeMs)) return 0;
  double window = chosen > 0 && chosen < modeMs ? chosen : modeMs;
  window *= std::pow(1.5, -std::clamp(notches, -50, 50));
  if (window >= modeMs * (1 - 1e-9)) return 0;
  return std::max(window, std::min(kMinZoomWindowMs, modeMs));
}

// Centres the window on the cursor except near the ends: with t = 60000 and w = 20000, c = 5000
// gives 0, c = 30000 gives 20000 and c = 55000 gives 40000.
double WindowStart(double c, double w, double t) {
  if (w / 2 > c || w > t) return 0;
  if (t > c + w / 2) return c - w / 2;
  return t - w;
}

long long SampleIndexAt(double ms, double samplesPerMs, std::size_t sampleCount) {
  if (!std::isfinite(ms) || !std::isfinite(samplesPerMs) || samplesPerMs <= 0) return -1;
  // At 0.016 samples per ms, 130.9 ms becomes 130 * 0.016 = 2.08 and so index 2.
  const double index = std::trunc(std::trunc(ms) * samplesPerMs);
  if (index < 0 || index >= static_cast<double>(sampleCount)) return -1;
  return static_cast<long long>(index);
}

double SampleToG(int8_t value, double sensorRange) { return value * sensorRange / 128.0; }

int ValueToY(double g, double displayRange, int centreY, int plotHeight) {
  // The negated test also catches NaN, and std::clamp needs bounds in ascending order.
  if (!(displayRange > 0)) return centreY;
  const double value = std::clamp(g, -displayRange, displayRange);
  // y grows downwards, so positive G lies above the centre: 1 G at range 2, centre 100 and height
  // 160 gives 100 - 40 = 60.
  return ClampToInt(centreY - (plotHeight / (2 * displayRange)) * value);
}

}  // namespace gsensorchart
