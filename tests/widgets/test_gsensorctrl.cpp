// SPDX-License-Identifier: GPL-3.0-or-later
// The G-sensor chart: where the window sits around the cursor, what is drawn in which colour
// and order, the legend switches, the idle and empty looks, and unusable time bases.
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/recording/camerafix.h"
#include "widgets/gsensorchart.h"
#include "widgets/gsensorctrl.h"
#include "widgettestutil.h"

using namespace widgettest;

namespace {

// Client 426 x 128: plot 400 px wide from x 24, 100 px high from y 20, centre line at y 70.
constexpr int kPlotLeft = 24;
constexpr int kCentreY = 70;

struct Chart {
  Chart() {
    ctrl.resize(426, 128);
    ctrl.show();
  }
  // What the library does when a recording is selected (10 samples per second).
  void Load(const std::vector<GSensorSample>& raw, double sensorRange = 2.0) {
    const std::vector<GSensorPoint> samples = DecodeCameraSamples(raw, sensorRange, 10);
    ctrl.ClearData();
    ctrl.SetRange(sensorRange, 2.0);
    ctrl.ClearData();
    ctrl.AddSamples(samples.data(), samples.size());
    ctrl.UpdateTimeBase();
    ctrl.SetSampleRate(0.01);
    ctrl.SetPixelsPerMs(0.01);
    ctrl.SetWindowMode(2);
  }
  QRgb Pixel(int x, int y) { return Grab(&ctrl).pixel(x, y) | 0xFF000000; }
  int Count(QRgb colour, QRect area = QRect()) {
    const QImage image = Grab(&ctrl);
    if (area.isNull()) area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        n += (image.pixel(x, y) | 0xFF000000) == colour;
    return n;
  }
  // Text is smoothed against the black background: count the pixels that are the colour
  // darkened by at most half.
  int CountText(QRgb colour, QRect area) {
    const QImage image = Grab(&ctrl);
    const int peak = std::max({qRed(colour), qGreen(colour), qBlue(colour)});
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb p = image.pixel(x, y);
        const double k = std::max({qRed(p), qGreen(p), qBlue(p)}) / double(peak);
        if (k < 0.5) continue;
        n += std::abs(qRed(p) - qRed(colour) * k) < 16 &&
             std::abs(qGreen(p) - qGreen(colour) * k) < 16 &&
             std::abs(qBlue(p) - qBlue(colour) * k) < 16;
      }
    }
    return n;
  }
  CGSensorCtrl ctrl;
};

std::vector<GSensorSample> Constant(int count, int8_t x, int8_t y, int8_t z) {
  return std::vector<GSensorSample>(static_cast<size_t>(count), GSensorSample{x, y, z});
}

constexpr QRgb kX = CGSensorCtrl::kAxisColours[0];
constexpr QRgb kY = CGSensorCtrl::kAxisColours[1];
constexpr QRgb kZ = CGSensorCtrl::kAxisColours[2];

}  // namespace

TEST(GSensorChart, WindowFollowsTheCursorAndStopsAtTheEnds) {
  struct Row {
    int seconds;  // recording length
    int cursor;   // ms
    double start;
    double current;
  } rows[] = {
      {60, 10000, 0, 10000},      // cursor in the first half window
      {60, 30000, 10000, 30000},  // cursor in the middle
      {60, 50000, 20000, 50000},  // window ends with the recording
      {60, 90000, 20000, 60000},  // past the end: limited to the total time
      {60, -500, 0, 0},           // before the start
      {20, 15000, 0, 15000},      // recording shorter than the window
  };
  Chart chart;
  for (const Row& row : rows) {
    chart.Load(Constant(row.seconds * 10, 0, 0, 0));
    chart.ctrl.SetCurrentTime(row.cursor);
    EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowLength(), 40000) << row.seconds << " s";
    EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowStart(), row.start) << row.cursor;
    EXPECT_DOUBLE_EQ(chart.ctrl.GetCurrentTime(), row.current) << row.cursor;
  }
}

// The whole recording across the plot, whatever its width; the wheel zooms in around the
// cursor (the window then follows it) and back out to the whole recording.
TEST(GSensorChart, WholeRecordingAndWheelZoom) {
  Chart chart;
  chart.ctrl.resize(1226, 128);         // a wide window's chart: plot 1200 px
  chart.Load(Constant(100, 40, 0, 0));  // 10 s
  chart.ctrl.SetWindowMode(0);
  chart.ctrl.SetCurrentTime(8000);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowLength(), 10000);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowStart(), 0);
  // The curve reaches the plot's right end.
  EXPECT_GT(chart.Count(kX, QRect(kPlotLeft + 1150, 0, 50, 128)), 0);

  const auto wheel = [&](int delta) {
    const QPointF at(600, 60);
    QWheelEvent e(at, chart.ctrl.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart.ctrl, &e);
  };
  wheel(120);
  EXPECT_NEAR(chart.ctrl.GetWindowLength(), 10000 / 1.5, 1e-6);
  EXPECT_NEAR(chart.ctrl.GetWindowStart(), 10000 - 10000 / 1.5, 1e-6);  // ends with the recording
  chart.ctrl.SetCurrentTime(2000);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowStart(), 0);
  chart.ctrl.SetCurrentTime(5000);
  EXPECT_NEAR(chart.ctrl.GetWindowStart(), 5000 - 10000 / 3.0, 1e-6);
  wheel(60);  // half a notch of a fine wheel does nothing yet...
  EXPECT_NEAR(chart.ctrl.GetWindowLength(), 10000 / 1.5, 1e-6);
  wheel(60);  // ...the other half does
  EXPECT_NEAR(chart.ctrl.GetWindowLength(), 10000 / 2.25, 1e-6);
  for (int i = 0; i < 20; ++i) wheel(120);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowLength(), 1000);  // never shorter than a second
  wheel(-120 * 30);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetZoomWindow(), 0);  // back to the whole recording
  EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowLength(), 10000);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowStart(), 0);

  // A chosen window stays for the next recording, unless that one is shorter.
  wheel(240);
  chart.Load(Constant(600, 40, 0, 0));
  chart.ctrl.SetWindowMode(0);
  chart.ctrl.SetCurrentTime(30000);
  EXPECT_NEAR(chart.ctrl.GetWindowLength(), 10000 / 2.25, 1e-6);
  chart.Load(Constant(20, 40, 0, 0));
  chart.ctrl.SetWindowMode(0);
  chart.ctrl.SetCurrentTime(1000);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetWindowLength(), 2000);
}

TEST(GSensorChart, TimeBaseByMode) {
  using namespace gsensorchart;
  EXPECT_DOUBLE_EQ(WindowLength(0, 500, 60000, 400, 0.01), 1000);         // at least 1 s
  EXPECT_DOUBLE_EQ(WindowLength(0, 7200000, 60000, 400, 0.01), 3600000);  // at most 1 h
  EXPECT_DOUBLE_EQ(WindowLength(1, 500, 60000, 400, 0.01), 60000);
  EXPECT_DOUBLE_EQ(WindowLength(2, 500, 60000, 400, 0.025), 16000);
  EXPECT_EQ(DrawWindowLength(0, 0, 0.0, 60000, 400, 0.01), 20000);   // no rate
  EXPECT_EQ(DrawWindowLength(2, 10, 0.01, 60000, 400, 0.0), 20000);  // no density
}

TEST(GSensorChart, UnusableRatesGiveAnEmptyTimeBaseAndStillPaint) {
  const double bad[] = {0.0, -0.01, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()};
  Chart chart;
  for (double rate : bad) {
    chart.Load(Constant(600, 10, 10, 10));
    chart.ctrl.SetSampleRate(rate);
    chart.ctrl.SetPixelsPerMs(rate);
    chart.ctrl.SetCurrentTime(30000);
    EXPECT_EQ(chart.ctrl.GetTotalTime(), 0) << rate;
    EXPECT_EQ(chart.ctrl.GetCurrentTime(), 0) << rate;
    EXPECT_EQ(chart.Count(kX), 0) << "no curve without a time base, rate " << rate;
    EXPECT_GT(chart.Count(CGSensorCtrl::kCursor), 0) << rate;
  }
  EXPECT_EQ(gsensorchart::ClampToInt(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(gsensorchart::ClampToInt(std::nan("")), 0);
}

TEST(GSensorChart, WindowOfManyHoursPaintsItsTicksAsBands) {
  Chart chart;
  chart.Load(Constant(600, 10, 10, 10));
  chart.ctrl.SetPixelsPerMs(1e-300);
  chart.ctrl.SetCurrentTime(0);
  const QRect plot = chart.ctrl.GetPlotRect();
  for (int x : {kPlotLeft + 1, kPlotLeft + 201, kPlotLeft + 399}) {
    EXPECT_EQ(chart.Pixel(x, kCentreY - 6), CGSensorCtrl::kAxisGrey) << x;
    EXPECT_EQ(chart.Pixel(x, plot.bottom() - 5), CGSensorCtrl::kAxisGrey) << x;
  }
  // The active legend shows its axis colour, with the window far longer than the recording.
  EXPECT_GT(chart.CountText(kX, chart.ctrl.GetLegendRect(0)), 0);
}

TEST(GSensorChart, EachAxisAtItsHeightInItsColour) {
  Chart chart;
  // X +1 G, Y -1 G, Z +0.5 G on a +-2 G plot 100 px high.
  chart.Load(Constant(600, 64, -64, 32));
  chart.ctrl.SetCurrentTime(30000);
  const int x = kPlotLeft + 100;
  EXPECT_EQ(chart.Pixel(x, kCentreY - 25), kX);
  EXPECT_EQ(chart.Pixel(x, kCentreY + 25), kY);
  EXPECT_EQ(chart.Pixel(x, kCentreY - 13), kZ);
  EXPECT_EQ(chart.ctrl.GetLegendText(0), "X: 1.0000 G");
  EXPECT_EQ(chart.ctrl.GetLegendText(1), "Y: -1.0000 G");
  EXPECT_EQ(chart.ctrl.GetLegendText(2), "Z: 0.5000 G");
}

TEST(GSensorChart, OutOfRangeValuesStopAtThePlotEdge) {
  Chart chart;
  // 0x80 with a sensor range of 8 is -8 G: drawn at the bottom of the +-2 G plot.
  chart.Load(Constant(600, static_cast<int8_t>(0x80), 0, 0), 8.0);
  chart.ctrl.SetCurrentTime(10000);
  EXPECT_DOUBLE_EQ(chart.ctrl.GetAxisValue(0), -8.0);
  EXPECT_EQ(chart.Pixel(kPlotLeft + 50, 120), kX);
  EXPECT_EQ(chart.Count(kX, QRect(0, 121, 426, 7)), 0);
}

TEST(GSensorChart, LaterAxesDrawOverEarlierOnes) {
  Chart chart;
  chart.Load(Constant(600, 32, 32, 32));  // all three on one line
  chart.ctrl.SetCurrentTime(30000);
  const int x = kPlotLeft + 100, y = kCentreY - 13;
  EXPECT_EQ(chart.Pixel(x, y), kZ);
  chart.ctrl.SetAxisShown(2, false);
  EXPECT_EQ(chart.Pixel(x, y), kY);
  chart.ctrl.SetAxisShown(1, false);
  EXPECT_EQ(chart.Pixel(x, y), kX);
}

TEST(GSensorChart, LegendClickSwitchesItsCurveAndSurvivesANewRecording) {
  Chart chart;
  chart.Load(Constant(600, 64, -64, 32));
  chart.ctrl.SetCurrentTime(30000);
  Grab(&chart.ctrl);  // the legend's hit areas come from painting
  const QRect yBox = chart.ctrl.GetLegendRect(1);
  ASSERT_FALSE(yBox.isEmpty());
  const int greenCurve = chart.Count(kY, chart.ctrl.GetPlotRect());
  ASSERT_GT(greenCurve, 100);

  Click(&chart.ctrl, yBox.center());
  EXPECT_FALSE(chart.ctrl.IsAxisShown(1));
  EXPECT_TRUE(chart.ctrl.IsAxisShown(0));
  EXPECT_EQ(chart.Count(kY, chart.ctrl.GetPlotRect()), 0);
  EXPECT_GT(chart.CountText(CGSensorCtrl::kLegendDimmed, chart.ctrl.GetLegendRect(1)), 0);

  chart.Load(Constant(300, 64, -64, 32));  // the next recording
  chart.ctrl.SetCurrentTime(10000);
  EXPECT_FALSE(chart.ctrl.IsAxisShown(1));

  Click(&chart.ctrl, chart.ctrl.GetLegendRect(1).center());
  EXPECT_TRUE(chart.ctrl.IsAxisShown(1));
  EXPECT_GT(chart.Count(kY, chart.ctrl.GetPlotRect()), 100);

  // A click on the plot changes nothing.
  Click(&chart.ctrl, QPoint(200, 80));
  for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(chart.ctrl.IsAxisShown(axis));
}

TEST(GSensorChart, IdleHidesTheCurvesButKeepsCursorAndValues) {
  Chart chart;
  chart.Load(Constant(600, 64, -64, 32));
  chart.ctrl.SetCurrentTime(30000);
  chart.ctrl.SetIdle(true);
  const QRect plot = chart.ctrl.GetPlotRect();
  for (QRgb colour : {kX, kY, kZ}) EXPECT_EQ(chart.Count(colour), 0);
  EXPECT_GT(chart.Count(CGSensorCtrl::kCursor, plot), 0);
  EXPECT_EQ(chart.ctrl.GetLegendText(0), "X: 1.0000 G");
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_GT(chart.CountText(CGSensorCtrl::kLegendDimmed, chart.ctrl.GetLegendRect(axis)), 0);
  }
  chart.ctrl.SetIdle(false);
  EXPECT_GT(chart.Count(kX, plot), 100);
}

TEST(GSensorChart, EmptyChartShowsFrameTicksAndAZeroLegend) {
  Chart chart;
  chart.ctrl.ClearData();
  chart.ctrl.SetCurrentTime(0);
  const QImage image = Grab(&chart.ctrl);
  const QRect plot = chart.ctrl.GetPlotRect();
  // Centre line and axis line.
  EXPECT_EQ(image.pixel(kPlotLeft + 202, kCentreY) | 0xFF000000, CGSensorCtrl::kCentreLine);
  // A 20 s window: 100 ticks every 4 px up to the bottom line at y 120, 6 px long at every
  // tenth one, 4 px at every fifth, else 2 px.
  const int bottom = plot.top() + plot.height();
  EXPECT_EQ(image.pixel(kPlotLeft + 40, bottom - 6) | 0xFF000000, CGSensorCtrl::kAxisGrey);
  EXPECT_EQ(image.pixel(kPlotLeft + 20, bottom - 4) | 0xFF000000, CGSensorCtrl::kAxisGrey);
  EXPECT_EQ(image.pixel(kPlotLeft + 20, bottom - 5) | 0xFF000000, 0xFF000000u);
  EXPECT_EQ(image.pixel(kPlotLeft + 44, bottom - 2) | 0xFF000000, CGSensorCtrl::kAxisGrey);
  EXPECT_EQ(image.pixel(kPlotLeft + 44, bottom - 3) | 0xFF000000, 0xFF000000u);
  EXPECT_EQ(image.pixel(kPlotLeft + 46, bottom - 1) | 0xFF000000, 0xFF000000u);
  // The cursor at the left edge.
  EXPECT_EQ(image.pixel(kPlotLeft, plot.bottom() + 2) | 0xFF000000, CGSensorCtrl::kCursor);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_TRUE(chart.ctrl.GetLegendText(axis).endsWith(": 0.0000 G"));
    EXPECT_GT(chart.CountText(CGSensorCtrl::kLegendDimmed, chart.ctrl.GetLegendRect(axis)), 0);
  }
  EXPECT_FALSE(chart.ctrl.AddSamples(nullptr, 0));
  EXPECT_EQ(chart.ctrl.GetSampleCount(), 0u);
}

TEST(GSensorChart, ScreenReaderReadsTheLegendValues) {
  Chart chart;
  chart.Load(Constant(600, 64, -64, 32));
  chart.ctrl.SetCurrentTime(30000);
  EXPECT_EQ(chart.ctrl.accessibleName(), "X: 1.0000 G, Y: -1.0000 G, Z: 0.5000 G");
}
