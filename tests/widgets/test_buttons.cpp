// SPDX-License-Identifier: GPL-3.0-or-later
// Picture buttons and their tooltips: the looks, the two-state buttons, and what a screen
// reader hears in each language.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QHelpEvent>

#include "widgets/gdipbutton.h"
#include "widgets/imagelooks.h"
#include "widgets/ketratooltipctrl.h"
#include "widgettestutil.h"

using namespace widgettest;
using Look = CGdipButton::Look;

TEST(ImageLooks, GreyAndHotArePerPixelOnUnpremultipliedColour) {
  struct Row {
    QRgb in, grey, hot;
  } rows[] = {
      {qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255), qRgba(13, 13, 13, 255)},
      {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
      {qRgba(255, 0, 0, 255), qRgba(77, 77, 77, 255), qRgba(255, 13, 13, 255)},
      {qRgba(0, 255, 0, 128), qRgba(150, 150, 150, 128), qRgba(13, 255, 13, 128)},
      {qRgba(0, 0, 255, 10), qRgba(28, 28, 28, 10), qRgba(13, 13, 255, 10)},
      {qRgba(100, 150, 200, 0), qRgba(141, 141, 141, 0), qRgba(118, 170, 223, 0)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GreyPixel(row.in), row.grey) << std::hex << row.in;
    EXPECT_EQ(HotPixel(row.in), row.hot) << std::hex << row.in;
  }
  // On an image: a half-transparent pure red pixel keeps its alpha and turns the grey of red,
  // not the grey of red already darkened by its alpha.
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.setPixel(0, 0, qPremultiply(qRgba(255, 0, 0, 128)));
  const QImage grey = GreyImage(image);
  EXPECT_EQ(grey.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(grey.devicePixelRatio(), 2);
  const QRgb g = qUnpremultiply(grey.pixel(0, 0));
  EXPECT_EQ(qAlpha(g), 128);
  EXPECT_NEAR(qRed(g), 77, 2);
}

namespace {

struct Owner : QWidget {
  Owner() {
    button = new CGdipButton(this);
    button->setGeometry(10, 10, 48, 48);
    resize(100, 100);
    show();
  }
  CGdipButton* button;
};

void Hover(CGdipButton* b, bool in) {
  if (in) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(b, &e);
  } else {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(b, &e);
  }
}

}  // namespace

TEST(GdipButton, LooksFollowMouseAndImageSet) {
  Owner owner;
  CGdipButton* b = owner.button;
  EXPECT_EQ(b->GetShownLook(), Look::None);
  EXPECT_EQ(b->LoadNormalImage(424242), 0);
  ASSERT_EQ(b->LoadNormalImage(129), 1);
  ASSERT_EQ(b->LoadAlternateImage(132), 1);
  EXPECT_EQ(b->GetShownLook(), Look::Normal);
  Hover(b, true);
  EXPECT_EQ(b->GetShownLook(), Look::NormalHot);
  Press(b, QPoint(20, 20));
  EXPECT_EQ(b->GetShownLook(), Look::NormalPressed);
  Release(b, QPoint(20, 20));
  Hover(b, false);
  EXPECT_EQ(b->GetShownLook(), Look::Normal);

  b->SetImageSet(1);
  EXPECT_TRUE(b->IsAlternateShown());
  EXPECT_EQ(b->GetShownLook(), Look::Alternate);
  Hover(b, true);
  EXPECT_EQ(b->GetShownLook(), Look::AlternateHot);

  b->SetImageSet(2);  // grey, whatever the mouse does
  EXPECT_FALSE(b->IsAlternateShown());
  EXPECT_EQ(b->GetShownLook(), Look::Grey);
  Press(b, QPoint(20, 20));
  EXPECT_EQ(b->GetShownLook(), Look::Grey);
  Release(b, QPoint(20, 20));
  Hover(b, false);
  EXPECT_EQ(b->GetShownLook(), Look::Grey);
}

TEST(GdipButton, LooksArePicturesOfTheButtonSizeAndScale) {
  Owner owner;
  CGdipButton* b = owner.button;
  b->LoadNormalImage(133);
  const QImage normal = b->GetLookPixmap(Look::Normal).toImage();
  ASSERT_EQ(normal.size(), QSize(48, 48) * b->devicePixelRatioF());
  const QImage pressed = b->GetLookPixmap(Look::NormalPressed).toImage();
  const QImage hot = b->GetLookPixmap(Look::NormalHot).toImage();
  const QImage grey = b->GetLookPixmap(Look::Grey).toImage();
  // Pressed: the picture one pixel right and down.
  EXPECT_EQ(pressed.pixel(25, 25), normal.pixel(24, 24));
  EXPECT_EQ(qAlpha(pressed.pixel(0, 24)), 0);
  // Hot and grey are the per-pixel functions of the normal look.
  const QRgb n = qUnpremultiply(normal.pixel(24, 24));
  const QRgb h = qUnpremultiply(hot.pixel(24, 24));
  const QRgb g = qUnpremultiply(grey.pixel(24, 24));
  EXPECT_NEAR(qRed(h), qRed(HotPixel(n)), 2);
  EXPECT_NEAR(qRed(g), qRed(GreyPixel(n)), 2);
  EXPECT_EQ(qRed(g), qGreen(g));
  // A new size renders the looks again.
  b->resize(32, 32);
  EXPECT_EQ(b->GetLookPixmap(Look::Normal).size(), QSize(32, 32) * b->devicePixelRatioF());
}

TEST(GdipButton, ToggleSwitchesOncePerCompletedClickBeforeTheOwnerHearsIt) {
  Owner owner;
  CGdipButton* b = owner.button;
  b->LoadNormalImage(156);
  b->LoadAlternateImage(155);
  b->SetToggleButton(true);
  ASSERT_TRUE(b->IsToggleButton());
  EXPECT_FALSE(b->IsAlternateShown()) << "starts on its normal picture (sound on)";
  EXPECT_EQ(b->GetShownLook(), Look::Normal);

  std::vector<bool> seenByOwner;
  QObject::connect(b, &QAbstractButton::clicked,
                   [&] { seenByOwner.push_back(b->IsAlternateShown()); });
  Click(b, QPoint(20, 20));
  EXPECT_TRUE(b->IsAlternateShown());
  Click(b, QPoint(20, 20));
  EXPECT_FALSE(b->IsAlternateShown());
  EXPECT_EQ(seenByOwner, (std::vector<bool>{true, false}));

  // Pressed, dragged off and released elsewhere: no click, no switch.
  Press(b, QPoint(20, 20));
  Mouse(b, QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::LeftButton);
  Release(b, QPoint(200, 200));
  EXPECT_FALSE(b->IsAlternateShown());
  EXPECT_EQ(seenByOwner.size(), 2u);

  // A double-click is two clicks: two switches.
  Press(b, QPoint(20, 20));
  Release(b, QPoint(20, 20));
  DoubleClick(b, QPoint(20, 20));
  Release(b, QPoint(20, 20));
  EXPECT_FALSE(b->IsAlternateShown());
  EXPECT_EQ(seenByOwner.size(), 4u);
}

TEST(GdipButton, ToggleNeedsAnAlternateImage) {
  Owner owner;
  CGdipButton* b = owner.button;
  b->LoadNormalImage(133);
  b->SetToggleButton(true);
  EXPECT_FALSE(b->IsToggleButton());
  Click(b, QPoint(20, 20));
  EXPECT_EQ(b->GetImageSet(), 0);
}

TEST(ToolTips, TipShowsTextAndIconAndNamesTheToolInEachLanguage) {
  Owner owner;
  CKetraToolTipCtrl tips(&owner);
  ASSERT_TRUE(tips.CreateTip(&owner, 0, true));
  auto build = [&] {
    tips.RemoveAllTools();
    tips.ClearToolImages();
    tips.AddTool(owner.button, QString::fromStdString(LoadLangString(134)), QRect(), 1015);
    tips.AddToolImage(1015, 0, 161);
  };
  SetLanguage(0);
  build();
  EXPECT_EQ(owner.button->accessibleName(), "Play/Pause video");
  ASSERT_TRUE(tips.ShowTip(owner.button, owner.button->mapToGlobal(QPoint(5, 5))));
  EXPECT_TRUE(tips.IsTipShown());
  EXPECT_EQ(tips.GetShownText(), "Play/Pause video");
  EXPECT_EQ(tips.GetShownIconId(), 161);
  EXPECT_GE(tips.height(), 32 + 2);

  // A language change rebuilds the tools; an open tip of a removed tool goes away.
  SetLanguage(7);
  build();
  EXPECT_FALSE(tips.IsTipShown());
  const QString german = QString::fromStdString(LoadLangString(134));
  EXPECT_NE(german, "Play/Pause video");
  EXPECT_EQ(owner.button->accessibleName(), german);
  EXPECT_EQ(tips.GetToolCount(), 1);
  SetLanguage(0);

  // A tool without a picture shows its text only; an inactive control shows nothing.
  tips.ClearToolImages();
  ASSERT_TRUE(tips.ShowTip(owner.button, QPoint(10, 10)));
  EXPECT_EQ(tips.GetShownIconId(), 0);
  tips.Activate(false);
  EXPECT_FALSE(tips.IsTipShown());
  EXPECT_FALSE(tips.ShowTip(owner.button, QPoint(10, 10)));
  QWidget stranger;
  tips.Activate(true);
  EXPECT_FALSE(tips.ShowTip(&stranger, QPoint(10, 10)));
}

TEST(ToolTips, RestingMouseShowsTheTipAPressHidesIt) {
  Owner owner;
  CKetraToolTipCtrl tips(&owner);
  tips.CreateTip(&owner);
  tips.AddTool(owner.button, "Stop", QRect(), 1016);
  // Qt's own tooltip request, as it comes when the mouse rests on the tool.
  QHelpEvent request(QEvent::ToolTip, QPoint(5, 5), owner.button->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(owner.button, &request);
  ASSERT_TRUE(tips.IsTipShown());
  EXPECT_EQ(tips.GetShownText(), "Stop");
  QEvent other(QEvent::Wheel);
  tips.RelayMouseEvent(&other);
  EXPECT_TRUE(tips.IsTipShown());
  Press(owner.button, QPoint(5, 5));  // the tool's own press, seen through the filter
  EXPECT_FALSE(tips.IsTipShown());
  Release(owner.button, QPoint(5, 5));
}
