// SPDX-License-Identifier: GPL-3.0-or-later
// Where the channel view puts the front and the other picture in the video host, for every
// arrangement, swap and corner; the corner a dragged picture lands in; which picture a snapshot
// takes; and the caption of a channel without a picture.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "widgets/channelview.h"

namespace {

constexpr QSize kHost(800, 450);
const QSize kRear(640, 360);  // 16:9

}  // namespace

TEST(ChannelLayout, RectanglesPerArrangement) {
  const QRect whole(0, 0, 800, 450);
  // A quarter of 800 is 200 wide, 112 high at 16:9, 8 pixels inside the corner.
  struct Case {
    ChannelArrangement arrangement;
    bool swapped;
    ChannelCorner corner;
    QSize smallPicture;
    QRect front, other;
    bool frontOnTop;
  };
  const Case cases[] = {
      {ChannelArrangement::FrontOnly, false, ChannelCorner::BottomRight, kRear, whole, {}, false},
      {ChannelArrangement::OtherOnly, false, ChannelCorner::BottomRight, kRear, {}, whole, false},
      {ChannelArrangement::SideBySide,
       false,
       ChannelCorner::TopLeft,
       kRear,
       {0, 0, 400, 450},
       {400, 0, 400, 450},
       false},
      {ChannelArrangement::Corner,
       false,
       ChannelCorner::BottomRight,
       kRear,
       whole,
       {592, 330, 200, 112},
       false},
      {ChannelArrangement::Corner,
       false,
       ChannelCorner::TopLeft,
       kRear,
       whole,
       {8, 8, 200, 112},
       false},
      {ChannelArrangement::Corner,
       false,
       ChannelCorner::TopRight,
       kRear,
       whole,
       {592, 8, 200, 112},
       false},
      {ChannelArrangement::Corner,
       false,
       ChannelCorner::BottomLeft,
       kRear,
       whole,
       {8, 330, 200, 112},
       false},
      // A 4:3 rear keeps its own shape; an unknown one is taken as 16:9.
      {ChannelArrangement::Corner,
       false,
       ChannelCorner::TopLeft,
       {640, 480},
       whole,
       {8, 8, 200, 150},
       false},
      {ChannelArrangement::Corner,
       false,
       ChannelCorner::TopLeft,
       {},
       whole,
       {8, 8, 200, 112},
       false},
      // Swapped: the front is the small one, above the other.
      {ChannelArrangement::Corner,
       true,
       ChannelCorner::BottomLeft,
       kHost,
       {8, 330, 200, 112},
       whole,
       true},
      // Swapping means nothing outside the corner arrangement.
      {ChannelArrangement::SideBySide,
       true,
       ChannelCorner::TopLeft,
       kRear,
       {0, 0, 400, 450},
       {400, 0, 400, 450},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.arrangement) * 100 + static_cast<int>(c.corner) * 10 +
                 c.swapped);
    const ChannelRects r =
        ArrangeChannels(kHost, c.arrangement, c.swapped, c.corner, c.smallPicture);
    EXPECT_EQ(r.front, c.front);
    EXPECT_EQ(r.other, c.other);
    EXPECT_EQ(r.frontOnTop, c.frontOnTop);
  }
  // A host too low for the small picture: it stays inside.
  const ChannelRects low =
      ArrangeChannels({800, 60}, ChannelArrangement::Corner, false, ChannelCorner::TopLeft, kRear);
  EXPECT_LE(low.other.bottom(), 59);
}

TEST(ChannelLayout, DraggedPictureLandsInTheNearestCornerAndTheKeyCycles) {
  struct Case {
    QPoint centre;
    ChannelCorner corner;
  };
  const Case cases[] = {
      {{10, 10}, ChannelCorner::TopLeft},      {{790, 10}, ChannelCorner::TopRight},
      {{10, 440}, ChannelCorner::BottomLeft},  {{790, 440}, ChannelCorner::BottomRight},
      {{399, 224}, ChannelCorner::TopLeft},    {{400, 225}, ChannelCorner::BottomRight},
      {{-50, 900}, ChannelCorner::BottomLeft},  // dragged past the host's edge
  };
  for (const Case& c : cases) EXPECT_EQ(NearestCorner(kHost, c.centre), c.corner);

  ChannelArrangement a = ChannelArrangement::FrontOnly;
  const ChannelArrangement order[] = {ChannelArrangement::Corner, ChannelArrangement::SideBySide,
                                      ChannelArrangement::OtherOnly, ChannelArrangement::FrontOnly};
  for (ChannelArrangement next : order) EXPECT_EQ(a = NextArrangement(a), next);
}

TEST(ChannelView, OneCameraShowsTheFrontAloneAndAMissingChannelSaysSo) {
  QWidget host;
  host.resize(kHost);
  CChannelView view(&host);
  view.SetNoPictureText(QStringLiteral("no picture"));
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  // No other channel: the front fills the host whatever the arrangement, snapshots take it.
  view.SetArrangement(ChannelArrangement::OtherOnly);
  EXPECT_EQ(view.Front()->geometry(), QRect(QPoint(0, 0), kHost));
  EXPECT_FALSE(view.Other()->isVisible());
  EXPECT_FALSE(view.IsOtherShown());
  EXPECT_EQ(view.Large(), ShownLarge::Front);

  // A rear without a picture: shown with its name and the note, never taken by a snapshot
  // as a picture of the rear (the players decide that), not "shown" for them to play.
  view.SetOtherChannel(QStringLiteral("Rear"), false, kRear);
  EXPECT_TRUE(view.Other()->isVisible());
  EXPECT_EQ(view.Other()->CaptionNote(), QStringLiteral("no picture"));
  EXPECT_EQ(view.Other()->accessibleName(), QStringLiteral("Rear no picture"));
  EXPECT_FALSE(view.IsOtherShown());
  view.SetOtherChannel(QStringLiteral("Rear"), true, kRear);
  EXPECT_TRUE(view.Other()->CaptionNote().isEmpty());
  EXPECT_TRUE(view.IsOtherShown());

  struct Case {
    ChannelArrangement arrangement;
    bool swapped;
    ShownLarge large;
  };
  const Case cases[] = {
      {ChannelArrangement::FrontOnly, false, ShownLarge::Front},
      {ChannelArrangement::Corner, false, ShownLarge::Front},
      {ChannelArrangement::Corner, true, ShownLarge::Other},
      {ChannelArrangement::SideBySide, false, ShownLarge::Both},
      {ChannelArrangement::OtherOnly, false, ShownLarge::Other},
  };
  for (const Case& c : cases) {
    view.SetArrangement(c.arrangement);
    view.SetSwapped(c.swapped);
    EXPECT_EQ(view.Large(), c.large) << static_cast<int>(c.arrangement) << c.swapped;
  }

  // The pictures follow the host's size.
  view.SetArrangement(ChannelArrangement::SideBySide);
  host.resize(1000, 500);
  EXPECT_EQ(view.Other()->geometry(), QRect(500, 0, 500, 500));
}
