// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's controls go, how the picture fits its area, the S/M/L sizes, the
// window's outline, and the small playback decisions the window takes.
#include <gtest/gtest.h>

#include "app/playbackrules.h"
#include "app/windowlayout.h"

namespace {

// Checks the window's geometry and playback rules as pure calculations, with no window shown and
// no engine running. The layout tests fill a LayoutInput through Input, change the wanted sizes
// where a case needs it, and compare the rectangles from ComputeWindowLayout with worked-out
// pixels. The remaining tests pass plain numbers, rectangles or paths to one function at a time.
// No state is shared between tests, so their order does not matter. A deliberate change to a
// margin or a limit in the layout has to be repeated in the numbers here.
LayoutInput Input(int w, int h, bool map = true, bool chart = true) {
  LayoutInput in;
  in.width = w;
  in.height = h;
  in.mapEnabled = map;
  in.gsensorEnabled = chart;
  in.chartHeight = 100;
  return in;
}

TEST(WindowLayout, SmallestWindowWithMapAndChart) {
  const WindowLayout l = ComputeWindowLayout(Input(800, 560));
  // Right-hand column 240 wide ending 5 pixels before the edge; the map 240 high.
  EXPECT_EQ(l.map, Ltrb(555, 48, 795, 288));
  EXPECT_EQ(l.fileList, Ltrb(555, 293, 795, 496));
  EXPECT_EQ(l.mapSplit, Ltrb(555, 48, 795, 496));
  EXPECT_EQ(l.columnSplit, Ltrb(550, 48, 555, 496));
  // Video area, slider, chart and group list share the left column.
  EXPECT_EQ(l.video.left(), 5);
  EXPECT_EQ(l.video.x() + l.video.width(), 550);
  // The trip timeline's row (14) under the slider comes out of the picture's height.
  const int vb = 48 + 448 - 120 - 100 - 35 - 14;
  EXPECT_EQ(l.video, Ltrb(5, 48, 550, vb));
  EXPECT_EQ(l.seekSlider, Ltrb(5, vb, 550, vb + 20));
  EXPECT_EQ(l.tripTimeline, Ltrb(5, vb + 21, 550, vb + 35));
  EXPECT_EQ(l.chart, Ltrb(5, vb + 39, 550, vb + 139));
  EXPECT_EQ(l.groupList, Ltrb(5, vb + 144, 550, 496));
  EXPECT_EQ(l.listSplit, Ltrb(5, vb + 139, 550, vb + 144));
  EXPECT_EQ(l.statusBoard, Ltrb(5, vb - 30, 550, vb));
}

// Controls at the right are tied to the width and the bottom row to the height, so neither scales.
// The odd height 1079 would expose a position that was halved or rounded.
TEST(WindowLayout, FixedRowsFollowTheWindowEdges) {
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{800, 560}, Case{1280, 800}, Case{1920, 1079}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const WindowLayout l = ComputeWindowLayout(Input(c.w, c.h));
    EXPECT_EQ(l.close, QRect(c.w - 32, 2, 25, 25));
    EXPECT_EQ(l.maximize, QRect(c.w - 59, 2, 25, 25));
    EXPECT_EQ(l.minimize, QRect(c.w - 86, 2, 25, 25));
    EXPECT_EQ(l.large, QRect(c.w - 159, 11, 16, 16));
    EXPECT_EQ(l.medium, QRect(c.w - 179, 11, 16, 16));
    EXPECT_EQ(l.small, QRect(c.w - 199, 11, 16, 16));
    EXPECT_EQ(l.open, QRect(8, c.h - 44, 48, 36));
    EXPECT_EQ(l.config, QRect(200, c.h - 44, 48, 36));
    EXPECT_EQ(l.slower, QRect(268, c.h - 48, 40, 40));
    EXPECT_EQ(l.stop, QRect(309, c.h - 48, 40, 40));
    EXPECT_EQ(l.play, QRect(350, c.h - 56, 48, 48));
    EXPECT_EQ(l.faster, QRect(399, c.h - 48, 40, 40));
    EXPECT_EQ(l.mute, QRect(450, c.h - 40, 12, 24));
    EXPECT_EQ(l.volume, QRect(464, c.h - 36, 80, 20));
    EXPECT_EQ(l.autoPlayNext, QRect(c.w - 195, c.h - 40, 32, 32));
    EXPECT_EQ(l.unlock, QRect(c.w - 59, c.h - 40, 32, 32));
  }
}

TEST(WindowLayout, WantedSizesAreClampedNotKept) {
  LayoutInput in = Input(800, 560);
  in.mapWidth = 5000;  // wider than the window allows: W - 20 wins
  WindowLayout l = ComputeWindowLayout(in);
  EXPECT_EQ(l.map.width(), 780);
  EXPECT_EQ(l.video.width(), 5);

  in = Input(800, 560);
  in.mapWidth = 1;
  in.mapHeight = 1;
  in.groupListHeight = 1;
  l = ComputeWindowLayout(in);
  EXPECT_EQ(l.map.width(), 20);
  EXPECT_EQ(l.map.height(), 20);
  EXPECT_EQ(l.groupList.height(), 20 + 5);  // the list reaches 5 pixels above its wanted top

  in = Input(800, 560);
  in.mapHeight = 10000;        // A - 15
  in.groupListHeight = 10000;  // A - 40 - chart
  l = ComputeWindowLayout(in);
  EXPECT_EQ(l.map.height(), 448 - 15);
  EXPECT_EQ(l.fileList.height(), 10);
  EXPECT_EQ(l.groupList.height(), 448 - 40 - 100 - 14 + 5);
}

TEST(WindowLayout, MapOrChartSwitchedOff) {
  LayoutInput in = Input(800, 560, false, true);
  in.previousMapSplit = QRect(1, 2, 3, 4);
  WindowLayout l = ComputeWindowLayout(in);
  EXPECT_EQ(l.map, Ltrb(555, 0, 795, 0));
  EXPECT_EQ(l.fileList, Ltrb(555, 48, 795, 496));
  EXPECT_EQ(l.mapSplit, QRect(1, 2, 3, 4));

  l = ComputeWindowLayout(Input(800, 560, true, false));
  const int vb = l.video.y() + l.video.height();
  EXPECT_EQ(vb, 48 + 448 - 120 - 35 - 14);
  EXPECT_EQ(l.groupList, Ltrb(5, vb + 39, 550, 496));
  EXPECT_TRUE(l.chart.isNull());
}

// A larger window keeps the smallest window's proportions: the right-hand column grows with
// the width, the map, chart and group list with the height the panes share (968 of 448 here).
TEST(WindowLayout, PanesGrowWithTheWindow) {
  const WindowLayout l = ComputeWindowLayout(Input(1920, 1080));
  EXPECT_EQ(l.map, Ltrb(1339, 48, 1915, 567));  // 240 x 2.4 wide, 240 x 968 / 448 high
  EXPECT_EQ(l.fileList, Ltrb(1339, 572, 1915, 1016));
  EXPECT_EQ(l.columnSplit, Ltrb(1334, 48, 1339, 1016));
  // The trip timeline's row under the slider keeps its height; the picture gives it up.
  EXPECT_EQ(l.video, Ltrb(5, 48, 1334, 492));
  EXPECT_EQ(l.seekSlider, Ltrb(5, 492, 1334, 512));
  EXPECT_EQ(l.tripTimeline, Ltrb(5, 513, 1334, 527));
  EXPECT_EQ(l.chart, Ltrb(5, 531, 1334, 747));
  EXPECT_EQ(l.groupList, Ltrb(5, 752, 1334, 1016));

  struct Case {
    int w, h;
  };
  for (const Case c : {Case{1366, 768}, Case{1536, 864}, Case{3840, 2160}, Case{1920, 600}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const WindowLayout g = ComputeWindowLayout(Input(c.w, c.h));
    const double panes = c.h - 112;
    EXPECT_NEAR(g.map.width() / double(c.w), 240.0 / 800, 1.0 / c.w);
    EXPECT_NEAR(g.map.height() / panes, 240.0 / 448, 1.0 / panes);
    EXPECT_NEAR(g.chart.height() / panes, 100.0 / 448, 1.0 / panes);
    EXPECT_NEAR((g.groupList.height() - 5) / panes, 120.0 / 448, 1.0 / panes);
    EXPECT_GT(g.video.height(), 179 * panes / 448 - 1);  // the picture grows too
  }
  // A window below the smallest size (a small screen) is laid out as the smallest one.
  const WindowLayout small = ComputeWindowLayout(Input(700, 500));
  EXPECT_EQ(small.map.size(), QSize(240, 240));
  EXPECT_EQ(small.chart.height(), 100);
}

// A gap dragged in a large window: the wanted size the window keeps is in the smallest
// window's pixels, and laid out again it puts the gap exactly under the pointer.
TEST(WindowLayout, DraggedGapLandsUnderThePointerAtAnySize) {
  struct Case {
    int w, h, x, y;
  };
  for (const Case c : {Case{800, 560, 500, 200}, Case{1920, 1080, 1100, 700},
                       Case{1366, 768, 901, 333}, Case{2560, 1440, 1777, 1001}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const PaneScale s = PaneScaleFor(c.w, c.h);
    LayoutInput in = Input(c.w, c.h);
    in.mapHeight = (c.y - 48) / s.y;              // the map's gap
    in.groupListHeight = (c.h - c.y - 74) / s.y;  // the group list's gap
    in.mapWidth = (c.w - c.x - 10) / s.x;         // the column's gap
    const WindowLayout l = ComputeWindowLayout(in);
    EXPECT_EQ(l.map.y() + l.map.height(), c.y);
    EXPECT_EQ(l.listSplit.y(), c.y);
    EXPECT_EQ(l.columnSplit.x(), c.x);
  }
}

// Sizes round down. In the first case 600 * 720 / 1280 = 337.5 becomes 337, and the top is (500 -
// 337) / 2 = 81. A picture of 0 x 0 has no ratio, so it gets the whole area.
TEST(FitVideoRect, KeepsTheAspectRatioCentred) {
  struct Case {
    QRect area;
    int w, h;
    QRect expected;
  };
  const Case cases[] = {
      {QRect(0, 0, 600, 500), 1280, 720, QRect(0, 81, 600, 337)},
      {QRect(10, 20, 1000, 300), 1920, 1080, QRect(10 + (1000 - 533) / 2, 20, 533, 300)},
      {QRect(0, 0, 640, 360), 1280, 720, QRect(0, 0, 640, 360)},
      {QRect(5, 5, 200, 100), 0, 0, QRect(5, 5, 200, 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(FitVideoRect(c.area, c.w, c.h), c.expected);
}

TEST(WindowSizeRect, SizesOnTheMonitorOfTheWindow) {
  const QRect primary(0, 0, 1920, 1080);
  EXPECT_EQ(WindowSizeRect(WindowSizeKind::Small, primary), QRect(560, 260, 800, 560));
  // Medium is four fifths of the monitor, placed one eighth in from its left and top, so it is not
  // centred: 1920 / 8 = 240 and 1080 / 8 = 135.
  EXPECT_EQ(WindowSizeRect(WindowSizeKind::Medium, primary), QRect(240, 135, 1536, 864));
  EXPECT_EQ(WindowSizeRect(WindowSizeKind::Large, primary), primary);
  // A monitor left of the primary one.
  const QRect left(-1280, 0, 1280, 1024);
  EXPECT_EQ(WindowSizeRect(WindowSizeKind::Small, left), QRect(-1040, 232, 800, 560));
  EXPECT_EQ(WindowSizeRect(WindowSizeKind::Medium, left), QRect(-1120, 128, 1024, 819));
  // A small monitor still gets the smallest window.
  EXPECT_EQ(WindowSizeRect(WindowSizeKind::Medium, QRect(0, 0, 800, 600)).size(), QSize(800, 560));
}

TEST(WindowShape, CutCornersOutsideFullWindow) {
  const QRegion shape = WindowShape(800, 560, false);
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
  EXPECT_FALSE(shape.contains(QPoint(5, 5)));  // inside the quarter circle's cut
  EXPECT_TRUE(shape.contains(QPoint(30, 30)));
  EXPECT_TRUE(shape.contains(QPoint(0, 40)));    // below the cut
  EXPECT_FALSE(shape.contains(QPoint(799, 0)));  // small round corners elsewhere
  EXPECT_FALSE(shape.contains(QPoint(799, 559)));
  EXPECT_TRUE(shape.contains(QPoint(795, 555)));
  EXPECT_TRUE(shape.contains(QPoint(400, 0)));

  const QRegion full = WindowShape(800, 560, true);
  EXPECT_TRUE(full.contains(QPoint(0, 0)));
  EXPECT_TRUE(full.contains(QPoint(799, 559)));
}

// The argument is an index into kPlayRates, not a rate, and a step past either end stays on that
// end.
TEST(PlaybackRules, RateStepsStayInTheTable) {
  EXPECT_EQ(StepPlayRate(17, +1), 17);
  EXPECT_EQ(StepPlayRate(0, -1), 0);
  EXPECT_EQ(StepPlayRate(7, +1), 8);
  EXPECT_DOUBLE_EQ(kPlayRates[17].dblRate, 4.0);
  EXPECT_DOUBLE_EQ(kPlayRates[0].dblRate, 0.3);
  EXPECT_STREQ(kPlayRates[kDefaultPlayRateIdx].pszLabel, "1.0 X");
}

TEST(PlaybackRules, RateLabelSize) {
  EXPECT_EQ(RateLabelSize(1080), 108);
  EXPECT_EQ(RateLabelSize(720), 72);
  EXPECT_EQ(RateLabelSize(0), 48);
}

TEST(PlaybackRules, SliderAndSeekTarget) {
  EXPECT_EQ(SliderPosForTime(30000, 60000), 500);
  // 59999 * 1000 / 60000 is 999.98, cut to 999, so the slider does not show the end early.
  EXPECT_EQ(SliderPosForTime(59999, 60000), 999);
  EXPECT_EQ(SliderPosForTime(1234, 0), 0);
  EXPECT_EQ(SliderPosForTime(1234, -1), 0);
  EXPECT_EQ(SeekTargetForPos(60500, 1000), 60000);
  EXPECT_EQ(SeekTargetForPos(60500, 0), 0);  // 0 is "no seek"
  EXPECT_EQ(SeekTargetForPos(-1, 500), 0);
}

TEST(PlaybackRules, PlayButtonLookPerEngineState) {
  const int expected[] = {-1, 0, 1, 1, 0, -1, -1, -1};  // states 0..7
  for (int state = 0; state < 8; ++state)
    EXPECT_EQ(PlayImageSetForState(state), expected[state]) << state;
}

// A file in the root keeps "/" as its folder, since an empty folder stands for a path without a
// slash.
TEST(PlaybackRules, FilePathSplitsAtTheLastSlash) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(SplitFilePath("/media/card/DCIM/FILE0001.MP4"), P("/media/card/DCIM", "FILE0001.MP4"));
  EXPECT_EQ(SplitFilePath("/FILE0001.MP4"), P("/", "FILE0001.MP4"));
  EXPECT_EQ(SplitFilePath("FILE0001.MP4"), P("", "FILE0001.MP4"));
}

}  // namespace
