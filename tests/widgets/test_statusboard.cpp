// SPDX-License-Identifier: GPL-3.0-or-later
// The copy progress board.
#include <gtest/gtest.h>

#include "widgets/statusboardstatic.h"
#include "widgettestutil.h"

using namespace widgettest;

// The percent is the number modulo 101, so 100 stays full, 101 starts again at 0 and 150 gives 49.
// Negative input becomes 0 in the text too.
TEST(StatusBoard, PercentFoldsAboveAHundredAndTheTextKeepsTheNumber) {
  struct Row {
    int n;
    int percent;
    const char* text;
    int doneRight;  // on a board 200 px wide
  } rows[] = {
      {0, 0, "0 %", 0},       {45, 45, "45 %", 90}, {100, 100, "100 %", 200}, {101, 0, "101 %", 0},
      {150, 49, "150 %", 98}, {-5, 0, "0 %", 0},    {202, 0, "202 %", 0},     {1, 1, "1 %", 2},
  };
  QWidget parent;
  parent.resize(220, 40);
  parent.show();
  CStatusBoardStatic board(&parent);
  board.setGeometry(0, 0, 200, 30);
  // Hidden first, so that SetProgress itself has to show the board; isVisible also needs the
  // parent shown.
  board.hide();
  for (const Row& row : rows) {
    board.SetProgress(row.n);
    EXPECT_TRUE(board.isVisible());
    EXPECT_EQ(board.GetPercent(), row.percent) << row.n;
    EXPECT_EQ(board.GetText(), row.text) << row.n;
    EXPECT_EQ(board.DoneRight(), row.doneRight) << row.n;
    EXPECT_EQ(board.accessibleName(), row.text);
  }
}

TEST(StatusBoard, PatternFillsTheFinishedPartAndTheRestStaysDark) {
  QWidget parent;
  parent.resize(220, 40);
  parent.show();
  CStatusBoardStatic board(&parent);
  board.setGeometry(0, 0, 200, 30);
  board.SetDoneBitmap(189);
  board.SetProgress(45);
  QImage image = Grab(&board);
  auto amber = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 100 && qBlue(c) < 100; };
  EXPECT_TRUE(amber(image.pixel(20, 4)));
  EXPECT_TRUE(amber(image.pixel(87, 4)));
  // 45 % of 200 px ends at x 90, so 87 and 93 probe 3 px either side of that edge.
  EXPECT_EQ(image.pixel(93, 4) | 0xFF000000, qRgb(5, 5, 5));
  EXPECT_EQ(image.pixel(190, 25) | 0xFF000000, qRgb(5, 5, 5));

  board.SetProgress(0);
  image = Grab(&board);
  EXPECT_EQ(image.pixel(3, 4) | 0xFF000000, qRgb(5, 5, 5));
  board.SetProgress(100);
  image = Grab(&board);
  // Close to the far corner, so the pattern has to cover the board's full width and height.
  EXPECT_TRUE(amber(image.pixel(196, 26)));

  // Without a pattern the finished part takes the plain colour.
  board.SetDoneBitmap(0);
  board.m_crDone = QColor(0, 128, 0);
  // Progress is still 100, so x 20 is finished. Grab paints the widget anew, so the colour set
  // directly needs no update call.
  image = Grab(&board);
  EXPECT_EQ(image.pixel(20, 4) | 0xFF000000, qRgb(0, 128, 0));
}

