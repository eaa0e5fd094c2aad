// SPDX-License-Identifier: GPL-3.0-or-later
// The G-sensor chart's geometry and time base as pure functions: what the chart widget paints
// is decided here, so it can be checked without painting.
#pragma once

#include <QRect>
#include <cstdint>

namespace gsensorchart {

constexpr double kMinWholeWindowMs = 1000;
constexpr double kMaxWholeWindowMs = 3600000;
constexpr int kDefaultDrawWindowMs = 20000;

// The plot's margins inside the client rectangle: the scale labels at the left, the legend at
// the top.
constexpr int kPlotMarginLeft = 24;
constexpr int kPlotMarginTop = 20;
constexpr int kPlotMarginRight = 2;
constexpr int kPlotMarginBottom = 8;
// The scale labels (+range, 0, -range) sit on the first, third and fifth of six rows below the
// top margin, raised by kLabelRaise; drawn in a kLabelFontPx font.
constexpr int kLabelRows = 6;
constexpr int kLabelRaise = 10;
constexpr int kLabelLeft = 4;
constexpr int kLabelFontPx = 10;
// The axis legend: from kLegendLeft along the top edge, kLegendGap apart, kLegendFontPx high.
constexpr int kLegendLeft = 40;
constexpr int kLegendTop = 2;
constexpr int kLegendGap = 8;
constexpr int kLegendFontPx = 13;
// Tick lengths: every tenth tick, every fifth, the others.
constexpr int kTickTenth = 6;
constexpr int kTickFifth = 4;
constexpr int kTickOther = 2;
// The cursor reaches this far above and below the plot.
constexpr int kCursorOverhang = 4;

// The client rectangle less the plot margins (never negative).
QRect PlotRect(const QRect& client);

// Sample count / samples per ms; 0 when the rate is zero, negative or not finite, or when the
// result is not finite.
double TotalTime(std::size_t sampleCount, double samplesPerMs);

// Window length for the mode: 0 whole recording (limited to 1..3600 s), 1 fixed length, 2 plot
// width / pixels per ms (0 when the density is unusable).
double WindowLength(int mode, double totalMs, double fixedMs, int plotWidth, double pixelsPerMs);

// Window length used for drawing: as WindowLength but truncated to whole ms, with 20000 ms in
// place of 0 (and for mode 0 without a rate).
int DrawWindowLength(int mode, std::size_t sampleCount, double samplesPerMs, double fixedMs,
                     int plotWidth, double pixelsPerMs);

// The chosen window after wheel notches (positive: in, negative: out), each 1.5 times shorter
// or longer, from chosen (0: none, the mode's window) for a mode's window of modeMs: never
// shorter than kMinZoomWindowMs, and 0 again once it reaches the mode's window.
constexpr double kMinZoomWindowMs = 1000;
double ZoomedWindow(double chosen, int notches, double modeMs);

// Left edge of the window for cursor c, window length w and total time t.
double WindowStart(double c, double w, double t);

// Index of the sample shown at time ms (truncated to whole ms); -1 when none.
long long SampleIndexAt(double ms, double samplesPerMs, std::size_t sampleCount);

// Sample byte to G.
double SampleToG(int8_t value, double sensorRange);

// y of a value in G, clamped to +-displayRange, for a plot of plotHeight around centreY.
int ValueToY(double g, double displayRange, int centreY, int plotHeight);

// Converts a double to int with truncation toward zero, clamped to the int range (NaN -> 0).
int ClampToInt(double value);

}  // namespace gsensorchart
