// SPDX-License-Identifier: GPL-3.0-or-later
// The trip timeline: where trip positions fall on it and back, what it paints (recordings,
// the playing one, boundaries, incident marks, the cursor) and the mark the pointer rests on.
#include <QImage>
#include <QSignalSpy>

#include "widgets/incidentmarks.h"
#include "widgets/triptimeline.h"
#include "widgettestutil.h"

namespace {

TEST(TripTimeline, PositionsAndPlacesMapBothWays) {
  struct Case {
    int width;
    int64_t ms, length;
    int x;
  } const cases[] = {
      {401, 0, 40000, 0},       {401, 40000, 40000, 400}, {401, 10000, 40000, 100},
      {401, 25000, 40000, 250}, {401, 50000, 40000, 400},  // past the end: at it
      {401, -10, 40000, 0},     {401, 100, 0, -1},        {0, 100, 40000, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(TimelineX(c.width, c.ms, c.length), c.x) << c.ms;
  // And back: a place's position draws at that place.
  for (int x : {0, 1, 99, 250, 399, 400})
    EXPECT_EQ(TimelineX(401, TimelineMsAtX(401, x, 40000), 40000), x) << x;
  EXPECT_EQ(TimelineMsAtX(401, -5, 40000), 0);
  EXPECT_EQ(TimelineMsAtX(401, 900, 40000), 40000);
  EXPECT_EQ(TimelineMsAtX(401, 100, 0), 0);
}

TEST(TripTimeline, TheMarkNearestThePointer) {
  const std::vector<int> xs = {10, -1, 50, 53};
  struct Case {
    int x, reach, mark;
  } const cases[] = {{10, 4, 0}, {14, 4, 0}, {15, 4, -1}, {52, 4, 3}, {51, 4, 2}, {-1, 4, -1}};
  for (const Case& c : cases) EXPECT_EQ(IncidentMarkNear(xs, c.x, c.reach), c.mark) << c.x;
}

TEST(TripTimeline, PaintsTheTripAndAsksForThePlaceLetGo) {
  CTripTimeline timeline;
  timeline.resize(401, 14);
  timeline.SetTrip({{0, 10000, "A"}, {10000, 10000, "B"}, {20000, 20000, "C"}}, 1);
  IncidentMarkSet marks;
  marks.marks = {{30000, IncidentKind::Impact, QStringLiteral("Impact")}};
  timeline.SetMarks(marks);
  timeline.SetPosition(15000);
  EXPECT_EQ(timeline.GetLengthMs(), 40000);
  EXPECT_EQ(timeline.BoundaryXs(), (std::vector<int>{100, 200}));
  EXPECT_EQ(timeline.MarkXs(), (std::vector<int>{300}));

  const QImage shown = widgettest::Grab(&timeline);
  const QColor boundary = shown.pixelColor(100, 7);
  EXPECT_GT(boundary.red(), 150);
  EXPECT_EQ(shown.pixelColor(300, 7), IncidentKindColour(IncidentKind::Impact));
  // The playing recording is lighter than the others.
  EXPECT_GT(shown.pixelColor(120, 6).blue(), shown.pixelColor(50, 6).blue());
  EXPECT_GT(shown.pixelColor(120, 6).blue(), shown.pixelColor(250, 6).blue());
  // The cursor at 0:15 in the thumb's green.
  EXPECT_EQ(shown.pixelColor(150, 7), QColor(100, 250, 100));

  QSignalSpy asked(&timeline, &CTripTimeline::SeekRequested);
  widgettest::Press(&timeline, QPoint(50, 7));
  widgettest::Move(&timeline, QPoint(260, 7));
  EXPECT_TRUE(asked.isEmpty());  // nothing opened while the pointer moves
  EXPECT_TRUE(timeline.IsDragging());
  widgettest::Release(&timeline, QPoint(260, 7));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0][0].toLongLong(), TimelineMsAtX(401, 260, 40000));
  EXPECT_FALSE(timeline.IsDragging());

  // No trip: nothing to ask for.
  timeline.SetTrip({}, -1);
  widgettest::Click(&timeline, QPoint(50, 7));
  EXPECT_EQ(asked.size(), 1);
}

}  // namespace
