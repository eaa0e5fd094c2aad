// SPDX-License-Identifier: GPL-3.0-or-later
// The glowing title's size: in every interface language it ends before the instruments beside it.
#include <gtest/gtest.h>

#include "core/settings/language.h"
#include "widgets/glowtext.h"
#include "widgettestutil.h"

namespace {

constexpr unsigned kTitleId = 146;
// The window's title starts 50 px from the left; the GPS lamp, the first instrument, at 234.
constexpr qreal kTitleRoom = 234 - 50 - 4;

TEST(GlowTextFit, EveryLanguagesTitleEndsBeforeTheInstruments) {
  const GlowTextStyle style = GlowTextStyle::Title();
  for (uint16_t langId : GetStringTableLangIds()) {
    const QString title = QString::fromStdString(LoadLangStringFor(langId, kTitleId));
    SCOPED_TRACE(title.toStdString());
    const int size = FitGlowTextSize(title, 24, kTitleRoom, style);
    EXPECT_LE(GlowTextWidth(title, size, style), kTitleRoom);
    EXPECT_GE(size, 12) << "shrunk past reading";
    // The largest that fits: one pixel more would not.
    if (size < 24) EXPECT_GT(GlowTextWidth(title, size + 1, style), kTitleRoom);
  }
}

TEST(GlowTextFit, ShortTextKeepsItsSizeLongerTextShrinks) {
  const GlowTextStyle style = GlowTextStyle::Title();
  EXPECT_EQ(FitGlowTextSize("Tarvik", 24, kTitleRoom, style), 24);
  const int longer = FitGlowTextSize("Tarvik Tarvik Tarvik", 24, kTitleRoom, style);
  EXPECT_LT(longer, 24);
  EXPECT_LE(FitGlowTextSize("Tarvik Tarvik Tarvik Tarvik", 24, kTitleRoom, style), longer);
  EXPECT_EQ(FitGlowTextSize("", 24, kTitleRoom, style), 24);
  EXPECT_EQ(FitGlowTextSize("Tarvik", 24, 0, style), 1);  // no room: the smallest, not zero
  // The measure covers what is drawn: a pixel past the measured width stays clear.
  const QString text = "Tarvik Player";
  const qreal width = GlowTextWidth(text, 24, style);
  QImage image(int(width) + 20, 48, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    DrawGlowText(painter, text, QPointF(0, 4), 24, style);
  }
  bool inked = false, beyond = false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      inked = true;
      if (x > width + 1) beyond = true;
    }
  }
  EXPECT_TRUE(inked);
  EXPECT_FALSE(beyond);
}

}  // namespace
