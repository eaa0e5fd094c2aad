// SPDX-License-Identifier: GPL-3.0-or-later
// The speed read-out and the compass keep their looks between repaints: after any change the
// picture on screen must be the one a fresh control with the same state paints.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "widgets/pngcompassstatic.h"
#include "widgets/speedlabelstatic.h"
#include "widgettestutil.h"

using namespace widgettest;

namespace {

// The widget painted into an image of the given scale, whatever the screen's scale is.
QImage RenderAt(QWidget* w, qreal dpr) {
  QImage image((QSizeF(w->size()) * dpr).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::magenta);
  w->render(&image);
  return image;
}

void SwitchUnit(CSpeedLabelStatic& label) { Click(&label, QPoint(5, 5)); }

struct SpeedState {
  int kmh;
  bool valid;
  bool mph;
  QSize size;
};

void Apply(CSpeedLabelStatic& label, const SpeedState& s) {
  label.resize(s.size);
  label.SetSpeed(s.kmh, s.valid);
  if (label.IsKmh() == s.mph) SwitchUnit(label);
}

}  // namespace

TEST(SpeedLabelLook, RepaintAfterEachChangeMatchesAFreshLabel) {
  // Each step changes one thing the look depends on; the same label is painted all along.
  const SpeedState steps[] = {
      {88, true, false, {90, 32}},   // first look
      {88, true, false, {90, 32}},   // nothing changed
      {121, true, false, {90, 32}},  // speed
      {121, true, true, {90, 32}},   // unit
      {121, false, true, {90, 32}},  // lost fix
      {121, true, true, {90, 32}},   // fix back with the same speed
      {121, true, true, {120, 40}},  // size
      {5, true, false, {120, 40}},   // speed and unit at once
  };
  // One label through every scale, as when the window moves between screens.
  CSpeedLabelStatic label;
  for (const qreal dpr : {1.0, 2.0, 1.5}) {
    for (const SpeedState& step : steps) {
      Apply(label, step);
      CSpeedLabelStatic fresh;
      Apply(fresh, step);
      const QImage shown = RenderAt(&label, dpr);
      EXPECT_EQ(shown, RenderAt(&fresh, dpr))
          << step.kmh << (step.mph ? " mph " : " km/h ") << step.valid << " at " << dpr;
      EXPECT_EQ(shown, RenderAt(&label, dpr)) << "second repaint at " << dpr;
    }
  }
}

TEST(CompassLook, RepaintAfterATurnMatchesAFreshCompass) {
  const auto make = [](CPngCompassStatic& compass) {
    compass.resize(32, 32);
    for (int id = 167; id <= 174; ++id) ASSERT_EQ(compass.AddImage(id), 1) << id;
  };
  CPngCompassStatic compass;
  make(compass);
  for (const int heading : {0, 90, 91, 270, -1}) {
    CPngCompassStatic fresh;
    make(fresh);
    if (heading >= 0) {
      compass.SetDirection(heading);
      fresh.SetDirection(heading);
    } else {
      compass.SetImageIndex(0);  // heading lost: the grey card
    }
    EXPECT_EQ(RenderAt(&compass, 1.0), RenderAt(&fresh, 1.0)) << heading;
    EXPECT_EQ(RenderAt(&compass, 2.0), RenderAt(&fresh, 2.0)) << heading;
  }
}
