// SPDX-License-Identifier: GPL-3.0-or-later
// Which display holds a window: the pure choice over rectangles and its adapter over QScreen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/monitors.h"
#include "guitestmain.h"

TEST(Monitors, LargestOverlapElseNearestDisplay) {
  // A second display left of the main one, so its coordinates are negative.
  const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};
  struct Row {
    const char* what;
    QRect window;
    int expected;
  } rows[] = {
      {"inside the main display", QRect(100, 100, 800, 600), 0},
      {"inside the left display", QRect(-1200, 50, 800, 600), 1},
      {"straddling, more on the left", QRect(-600, 100, 800, 600), 1},
      {"straddling, more on the main", QRect(-200, 100, 800, 600), 0},
      {"straddling, half each: the first", QRect(-400, 100, 800, 600), 0},
      {"far right of everything", QRect(5000, 100, 800, 600), 0},
      {"far left of everything", QRect(-5000, 100, 800, 600), 1},
      {"below the left display only", QRect(-900, 1500, 300, 200), 1},
      {"above, nearer the main display", QRect(1000, -900, 300, 200), 0},
  };
  for (const Row& row : rows) EXPECT_EQ(PickMonitor(screens, row.window), row.expected) << row.what;
  EXPECT_EQ(PickMonitor({}, QRect(0, 0, 10, 10)), -1);
}

TEST(Monitors, AdapterAnswersTheWholeScreenAndFallsBackToThePrimary) {
  QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(CMonitors::FromWindow(nullptr).GetBounds(), primary->geometry());

  QWidget window;
  window.setGeometry(50, 60, 300, 200);
  window.show();
  const CMonitor monitor = CMonitors::FromWindow(&window);
  EXPECT_TRUE(monitor.IsAttached());
  EXPECT_EQ(monitor.GetBounds(), primary->geometry());  // the full screen, not the work area

  const CMonitor detached;
  EXPECT_FALSE(detached.IsAttached());
  EXPECT_EQ(detached.GetBounds(), primary->geometry());
}
