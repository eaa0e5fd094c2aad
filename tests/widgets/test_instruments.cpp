// SPDX-License-Identifier: GPL-3.0-or-later
// Speed read-out, compass and picture statics: what they show for the values the position
// sync hands them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "widgets/imageresource.h"
#include "widgets/pngcompassstatic.h"
#include "widgets/pngstatic.h"
#include "widgets/speedlabelstatic.h"
#include "widgettestutil.h"

using namespace widgettest;

namespace {

// Compares colour only: both sides get full alpha first, so a transparent pixel of value 0 equals
// black. An image without pixels passes.
bool AllPixels(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) | 0xFF000000) != (colour | 0xFF000000)) return false;
  return true;
}

// Looks only at pixels that are at least partly visible, so a wholly transparent image counts as
// grey. Neighbouring channels may differ by 2 to allow for rounding: (100, 102, 104) passes, (100,
// 103, 103) does not.
bool IsGrey(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      if (std::abs(qRed(p) - qGreen(p)) > 2 || std::abs(qGreen(p) - qBlue(p)) > 2) return false;
    }
  }
  return true;
}

}  // namespace

// The MPH figures fit km/h divided by 1.6 with the fraction dropped: 255 / 1.6 = 159.375 gives
// 159, while the factor 0.6214 would give 158. Speeds are padded with blanks to three characters.
TEST(SpeedLabel, ShowsSpeedInTheChosenUnit) {
  struct Row {
    int kmh;
    int clicks;
    const char* speed;
    const char* unit;
  } rows[] = {
      {100, 0, "100", "Km/h"}, {100, 1, " 62", "MPH"}, {7, 0, "  7", "Km/h"},  {7, 1, "  4", "MPH"},
      {100, 2, "100", "Km/h"}, {0, 1, "  0", "MPH"},   {255, 1, "159", "MPH"},
  };
  for (const Row& row : rows) {
    // A fresh label per row starts in Km/h again; {7, 0} relies on that, coming right after a row
    // that ended in MPH.
    CSpeedLabelStatic label;
    label.resize(90, 32);
    label.show();
    label.SetSpeed(row.kmh, true);
    // The speed is set before the clicks, so each click has to convert the value already shown.
    // Two clicks lead back to Km/h.
    for (int i = 0; i < row.clicks; ++i) Click(&label, QPoint(20, 10));
    EXPECT_EQ(label.GetSpeedText(), row.speed) << row.kmh << " after " << row.clicks;
    EXPECT_EQ(label.GetUnitText(), row.unit) << row.kmh << " after " << row.clicks;
    EXPECT_EQ(label.accessibleName(), QString(row.speed) + " " + row.unit);
  }
}

TEST(SpeedLabel, ReleaseOutsideKeepsTheUnitADoubleClickSwitchesOnEveryStep) {
  CSpeedLabelStatic label;
  label.resize(90, 32);
  label.show();
  label.SetSpeed(100, true);
  Press(&label, QPoint(20, 10));
  Release(&label, QPoint(200, 10));  // dragged off before letting go
  EXPECT_TRUE(label.IsKmh());
  // A double-click switches three times: on both releases and on the double-click itself.
  Press(&label, QPoint(20, 10));
  Release(&label, QPoint(20, 10));
  DoubleClick(&label, QPoint(20, 10));
  Release(&label, QPoint(20, 10));
  // From Km/h the three switches go to MPH, back to Km/h and to MPH again; an even number would
  // have left the unit as it was.
  EXPECT_FALSE(label.IsKmh());
  EXPECT_EQ(label.GetSpeedText(), " 62");
}

TEST(SpeedLabel, InvalidSpeedPaintsOnlyTheBackground) {
  CSpeedLabelStatic label;
  label.resize(90, 32);
  label.show();
  label.SetSpeed(88, true);
  // Shows that a valid speed does paint something, without which the background check below would
  // prove nothing.
  EXPECT_FALSE(AllPixels(Grab(&label), CSpeedLabelStatic::kBackground));
  // The flag decides, not the number: a valid 0 reads "  0", an invalid one leaves text and
  // accessible name empty.
  label.SetSpeed(0, false);
  EXPECT_TRUE(AllPixels(Grab(&label), CSpeedLabelStatic::kBackground));
  EXPECT_EQ(label.GetShownText(), "");
  EXPECT_EQ(label.accessibleName(), "");
}

// The expected index is (8 - round(heading / 45)) mod 8 + 1, with the heading first brought into
// 0..359. So 337 rounds to 7 eighths and gives 2, 338 rounds to 8 and gives 1. INT_MIN leaves
// -128, that is 232, which rounds to 5 eighths and gives 4.
TEST(Compass, HeadingChoosesTheCardTurnedToIt) {
  struct Row {
    int heading;
    int index;
  } rows[] = {{0, 1},  {90, 7}, {200, 5},  {337, 2}, {338, 1}, {-90, 3},  {270, 3}, {360, 1},
              {22, 1}, {23, 8}, {-337, 8}, {720, 1}, {45, 8},  {1000, 3}, {-1, 1},  {INT_MIN, 4}};
  CPngCompassStatic compass;
  compass.resize(32, 32);
  // The order of adding fixes the numbering: index 1 is picture 167, index 8 is picture 174.
  for (int id = 167; id <= 174; ++id) ASSERT_EQ(compass.AddImage(id), 1) << id;
  for (const Row& row : rows) {
    EXPECT_EQ(compass.SetDirection(row.heading), 1);
    EXPECT_EQ(compass.GetImageIndex(), row.index) << row.heading;
    EXPECT_EQ(CompassImageIndex(row.heading, 8), row.index) << row.heading;
  }
  compass.SetDirection(-90);
  EXPECT_EQ(compass.GetImageId(compass.GetImageIndex()), 169);  // north at the right
  // The name carries the heading brought into range, 270 for -90, not the value passed in.
  EXPECT_EQ(compass.accessibleName(), QString("270") + QChar(0x00B0));
}

TEST(Compass, IndexOutsideThePicturesChangesNothing) {
  CPngCompassStatic compass;
  compass.resize(32, 32);
  EXPECT_EQ(compass.SetDirection(90), 0);  // no pictures yet
  EXPECT_EQ(compass.GetImageIndex(), 0);
  // A picture that cannot be found takes no place in the list; otherwise index 9 would be valid
  // below.
  EXPECT_EQ(compass.AddImage(99999), 0);
  for (int id = 167; id <= 174; ++id) compass.AddImage(id);
  ASSERT_EQ(compass.SetImageIndex(3), 1);
  // Index 0 is not among the bad ones: it stands for no heading. A refused index leaves the
  // previous picture in place.
  for (int bad : {9, -1, 100}) {
    EXPECT_EQ(compass.SetImageIndex(bad), 0) << bad;
    EXPECT_EQ(compass.GetImageIndex(), 3) << bad;
  }
  EXPECT_EQ(compass.SetImageIndex(8), 1);
}

TEST(Compass, NoHeadingShowsTheFirstCardInGrey) {
  CPngCompassStatic compass;
  compass.resize(32, 32);
  // Keeps the area around the card transparent, so that IsGrey judges the card alone.
  compass.setAttribute(Qt::WA_TranslucentBackground);
  for (int id = 167; id <= 174; ++id) compass.AddImage(id);
  compass.SetImageIndex(0);
  compass.show();
  const QImage grey = compass.grab().toImage();
  EXPECT_TRUE(IsGrey(grey));
  compass.SetImageIndex(1);
  const QImage colour = compass.grab().toImage();
  EXPECT_FALSE(IsGrey(colour));
  EXPECT_EQ(compass.accessibleName(), "");  // a card picked by index carries no heading
}

TEST(PngStatic, GreyWhileInactiveColourWhileActiveNothingWithoutPicture) {
  CPngStatic lamp;
  lamp.resize(29, 26);
  lamp.setAttribute(Qt::WA_TranslucentBackground);
  lamp.show();
  // Without a picture nothing is painted over the transparent background.
  const QImage empty = lamp.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_TRUE(AllPixels(empty, 0)) << "a static without a picture paints nothing";
  ASSERT_EQ(lamp.LoadImage(150), 1);
  // A failed load keeps the picture loaded before it, as the id and the grey and colour checks
  // below confirm.
  EXPECT_EQ(lamp.LoadImage(4242), 0);
  EXPECT_EQ(lamp.GetImageId(), 150);
  lamp.SetActive(false);
  EXPECT_TRUE(IsGrey(lamp.grab().toImage()));
  lamp.SetActive(true);
  EXPECT_FALSE(IsGrey(lamp.grab().toImage()));
}

TEST(PngStatic, LampSaysItsStateInTheInterfaceLanguage) {
  CPngStatic lamp;
  lamp.LoadImage(150);
  lamp.SetStateTextIds(245, 246);
  SetLanguage(0);
  lamp.SetActive(false);
  EXPECT_EQ(lamp.accessibleName(), "No GPS fix");
  lamp.SetActive(true);
  EXPECT_EQ(lamp.accessibleName(), "GPS fix");
  SetLanguage(7);
  // The name is refreshed explicitly here because the state has not changed since the language
  // did; the next SetActive picks up the new language by itself.
  lamp.UpdateAccessibleText();
  EXPECT_EQ(lamp.accessibleName(), "GPS-Position vorhanden");
  lamp.SetActive(false);
  EXPECT_EQ(lamp.accessibleName(), "Keine GPS-Position");
  // The language setting outlives the label, so it is put back for the tests that run afterwards.
  SetLanguage(0);
}
