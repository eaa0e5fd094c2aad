// SPDX-License-Identifier: GPL-3.0-or-later
// Seek and volume sliders: where a press puts the thumb, and exactly when the parent hears
// of it.
#include <gtest/gtest.h>

#include <vector>

#include "widgets/customevents.h"
#include "widgets/myslidercontrol.h"
#include "widgets/videoslider.h"
#include "widgettestutil.h"

using namespace widgettest;

namespace {

// The parent counts the slider events it receives, with the slider's value at that moment.
class Parent : public QWidget {
 public:
  std::vector<std::pair<int, int>> events;  // type, slider value when it came
  QSlider* slider = nullptr;

 protected:
  bool event(QEvent* e) override {
    // The tests check this list straight after each mouse call without running the event loop, so
    // an event counts only if it is sent synchronously. Reading the value at delivery shows that
    // the slider moved before it told its parent.
    if (const int type = e->type(); type == WM_SEEK_SLIDER || type == WM_VOLUME_SLIDER) {
      auto* te = static_cast<CTarvikEvent*>(e);
      EXPECT_EQ(te->wParam(), 0);
      EXPECT_EQ(te->lParam(), 0);
      events.emplace_back(static_cast<int>(e->type()), slider ? slider->value() : -1);
      return true;
    }
    return QWidget::event(e);
  }
};

template <typename Slider>
struct Fixture {
  // The QWidget parent owns the slider and deletes it, so the fixture keeps a plain pointer.
  // parent.slider must be set before any mouse input, or events would record -1.
  explicit Fixture(int width, int maximum) {
    slider = new Slider(&parent);
    parent.slider = slider;
    slider->setGeometry(0, 0, width, 20);
    slider->setRange(0, maximum);
    parent.resize(width + 20, 40);
    parent.show();
  }
  Parent parent;
  Slider* slider;
};

}  // namespace

TEST(Sliders, PressJumpsToThePointWithinTheRange) {
  // 216 px wide: the channel runs from x 8 to x 208.
  struct Row {
    // x 58 is 50 px into the 200 px channel, so 50 * 1000 / 200 = 250. Presses at 0 and 300 fall
    // outside the channel and stop at the ends of the range.
    int x;
    int value;
  } rows[] = {{108, 500}, {8, 0}, {208, 1000}, {0, 0}, {300, 1000}, {58, 250}, {9, 5}};
  Fixture<CVideoSlider> seek(216, 1000);
  Fixture<CMySliderControl> volume(216, 1000);
  for (const Row& row : rows) {
    // PosFromX does not clamp: x 0 gives -40 and x 300 gives 1460. The limit shows only in
    // value().
    EXPECT_EQ(seek.slider->PosFromX(row.x), (row.x - 8) * 1000 / 200) << row.x;
    Press(seek.slider, QPoint(row.x, 10));
    EXPECT_EQ(seek.slider->value(), row.value) << row.x;
    Release(seek.slider, QPoint(row.x, 10));
    Press(volume.slider, QPoint(row.x, 10));
    EXPECT_EQ(volume.slider->value(), row.value) << row.x;
    Release(volume.slider, QPoint(row.x, 10));
  }
}

TEST(Sliders, SeekSliderTellsOnEveryMoveAndOnReleaseNeverOnAPressAlone) {
  Fixture<CVideoSlider> seek(216, 1000);
  Press(seek.slider, QPoint(108, 10));
  EXPECT_TRUE(seek.parent.events.empty());
  EXPECT_TRUE(seek.slider->IsDragging());
  EXPECT_EQ(seek.slider->ThumbColour(), QColor(240, 0, 180));
  Release(seek.slider, QPoint(108, 10));
  ASSERT_EQ(seek.parent.events.size(), 1u);
  EXPECT_EQ(seek.parent.events[0].first, WM_SEEK_SLIDER);
  EXPECT_EQ(seek.slider->ThumbColour(), QColor(100, 250, 100));

  seek.parent.events.clear();
  // This press sets 100, which is absent from the expected list because a press sends nothing; x
  // 48 then gives 40 * 1000 / 200 = 200.
  Press(seek.slider, QPoint(28, 10));
  for (int x : {48, 68, 88}) Move(seek.slider, QPoint(x, 10));
  Release(seek.slider, QPoint(128, 10));  // the release point counts for the seek slider
  const std::vector<std::pair<int, int>> expected = {
      {WM_SEEK_SLIDER, 200}, {WM_SEEK_SLIDER, 300}, {WM_SEEK_SLIDER, 400}, {WM_SEEK_SLIDER, 600}};
  EXPECT_EQ(seek.parent.events, expected);
}

TEST(Sliders, VolumeSliderTellsOnEveryMoveAndOnceMoreOnRelease) {
  Fixture<CMySliderControl> volume(116, 100);  // channel 8..108: 1 px per step
  Press(volume.slider, QPoint(50, 10));
  EXPECT_TRUE(volume.parent.events.empty());
  for (int x : {60, 70, 80, 90, 95}) Move(volume.slider, QPoint(x, 10));
  // Releasing at 30 would mean 22, yet the last event must still carry 95 - 8 = 87. Five moves and
  // the release make six events.
  Release(volume.slider, QPoint(30, 10));  // the volume slider keeps the last dragged value
  ASSERT_EQ(volume.parent.events.size(), 6u);
  for (const auto& e : volume.parent.events) EXPECT_EQ(e.first, WM_VOLUME_SLIDER);
  EXPECT_EQ(volume.parent.events.back().second, 87);

  // Moves without a press are nobody's business.
  volume.parent.events.clear();
  // Move reports the left button as held, so the slider has to go by its own press state and not
  // by the event's buttons.
  Move(volume.slider, QPoint(20, 10));
  EXPECT_TRUE(volume.parent.events.empty());
}

TEST(Sliders, SettingTheValueFromCodeSendsNothing) {
  Fixture<CVideoSlider> seek(216, 1000);
  Fixture<CMySliderControl> volume(80, 100);
  seek.slider->setValue(700);
  volume.slider->setValue(30);
  EXPECT_TRUE(seek.parent.events.empty());
  EXPECT_TRUE(volume.parent.events.empty());
  EXPECT_EQ(seek.slider->value(), 700);
}

TEST(Sliders, TooNarrowForAChannelIgnoresThePress) {
  // The channel is the width less 16 px, so 16 leaves a length of zero, which the position formula
  // would divide by, and 5 and 0 make it negative.
  for (int width : {5, 16, 0}) {
    Fixture<CVideoSlider> seek(width, 1000);
    seek.slider->setValue(300);
    Press(seek.slider, QPoint(2, 10));
    Move(seek.slider, QPoint(3, 10));
    Release(seek.slider, QPoint(3, 10));
    EXPECT_EQ(seek.slider->value(), 300) << width;
    EXPECT_TRUE(seek.parent.events.empty()) << width;
  }
}

TEST(Sliders, SeekChannelIsBlackThumbSitsAtTheValue) {
  Fixture<CVideoSlider> seek(216, 1000);
  seek.slider->setValue(500);
  const QImage image = Grab(seek.slider);
  EXPECT_EQ(image.pixel(60, 10) | 0xFF000000, 0xFF000000u);
  // Value 500 centres the thumb at 8 + 500 * 200 / 1000 = 108, so x 110 lies on it, while x 60
  // above is bare channel.
  const QRgb thumb = image.pixel(110, 12);
  EXPECT_GT(qGreen(thumb), qRed(thumb) + 80) << "green thumb at the middle";
  const QRect rect = seek.slider->ThumbRect();
  EXPECT_EQ(rect.left() + rect.width() / 2, 108);
}
