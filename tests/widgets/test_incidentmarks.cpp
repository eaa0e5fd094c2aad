// SPDX-License-Identifier: GPL-3.0-or-later
// Where incident marks fall on the seek slider and the G-sensor chart, and that the slider
// paints them in the kind's colour under the thumb.
#include <QImage>

#include "widgets/incidentmarks.h"
#include "widgets/videoslider.h"
#include "widgettestutil.h"

namespace {

TEST(IncidentMarks, PositionOnASpan) {
  struct Case {
    int left, width;
    double ms, start, length;
    int x;
  } const cases[] = {
      {8, 1000, 0, 0, 10000, 8},            // the start
      {8, 1000, 10000, 0, 10000, 1008},     // the very end is still on it
      {8, 1000, 4200, 0, 10000, 428},       // truncated like the thumb
      {24, 300, 25000, 20000, 10000, 174},  // a chart window that does not start at 0
      {24, 300, 19999, 20000, 10000, -1},   // before the window
      {24, 300, 30001, 20000, 10000, -1},   // after it
      {8, 1000, 100, 0, 0, -1},             // a recording of no length
      {8, 0, 100, 0, 1000, -1},             // a control too narrow
      {8, 1000, std::nan(""), 0, 1000, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IncidentMarkX(c.left, c.width, c.ms, c.start, c.length), c.x)
        << c.ms << " in " << c.start << "+" << c.length;
}

TEST(IncidentMarks, SliderPaintsThemUnderTheThumb) {
  CVideoSlider slider;
  slider.resize(400, 16);
  slider.setRange(0, 1000);
  slider.setValue(0);
  IncidentMarkSet set;
  set.marks = {{5000, IncidentKind::HardBraking}, {12000, IncidentKind::Impact}};
  set.strDescription = QStringLiteral("Incidents: Hard braking 0:05");
  slider.SetIncidentMarks(set, 10000);
  const QRect channel = slider.ChannelRect();
  const int middle = channel.left() + (channel.right() - channel.left()) / 2;
  // The second lies past the recording's end: not painted.
  EXPECT_EQ(slider.IncidentMarkXs(), (std::vector<int>{middle, -1}));
  EXPECT_EQ(slider.accessibleDescription(), set.strDescription);
  QImage shown = slider.grab().toImage();
  EXPECT_EQ(shown.pixelColor(middle, 8), IncidentKindColour(IncidentKind::HardBraking));
  // The thumb covers a mark it stands on.
  slider.setValue(500);
  shown = slider.grab().toImage();
  EXPECT_NE(shown.pixelColor(middle, 8), IncidentKindColour(IncidentKind::HardBraking));
  // An empty set takes them away.
  slider.SetIncidentMarks({}, 10000);
  slider.setValue(0);
  EXPECT_EQ(slider.grab().toImage().pixelColor(middle, 8), QColor(Qt::black));
  EXPECT_TRUE(slider.accessibleDescription().isEmpty());
}

}  // namespace
