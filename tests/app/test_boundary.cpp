// SPDX-License-Identifier: GPL-3.0-or-later
// Playing on across a recording boundary in the real window, under a window manager, with the
// real engine: the next recording is prepared before the end and switched to at the end, so
// the picture on screen never goes black, and the next recording plays on from its start.
#include <QImage>
#include <QScreen>
#include <algorithm>
#include <filesystem>

#include "windowtestutil.h"

using namespace windowtest;

namespace {

// The mean brightness (0..1) of what the screen shows where the picture is.
double ShownBrightness(CTarvikDlg& w) {
  // Read from the picture's own window (with the windows inside it, as the screen shows
  // them): where the window manager has put the window does not matter.
  QWidget* video = w.GetControl(IDC_VIDEO);
  const QImage image = w.screen()
                           ->grabWindow(video->winId(), 0, 0, video->width(), video->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  int n = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) {
      const QRgb p = image.pixel(x, y);
      sum += (qRed(p) + qGreen(p) + qBlue(p)) / (3 * 255.0);
      ++n;
    }
  return n ? sum / n : 0;
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

class Boundary : public WindowManagerSuite {};

TEST_F(Boundary, PlayingOnShowsNoBlackPictureAndTheNextRecordingFromItsStart) {
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  ASSERT_EQ(FileName(w->GetCurrentFile()), "FILE0001.MP4");
  ASSERT_TRUE(WaitFor([&] { return w->GetMediaLength() > 0; }));
  // Twice: the second boundary is crossed with the surfaces' roles exchanged.
  for (const char* next : {"FILE0002.MP4", "FILG0003.MP4"}) {
    const std::string before = w->GetCurrentFile();
    CTarvikDlgTestAccess::SeekTo(*w, w->GetMediaLength() - 1500);
    // The picture, sampled as often as the screen can be read, from before the end until the
    // next recording has played 0.7 s.
    std::vector<double> brightness;
    std::vector<bool> afterSwitch;
    int64_t firstTimeOfNext = -1;
    ASSERT_TRUE(WaitFor([&] {
      brightness.push_back(ShownBrightness(*w));
      const bool switched = w->GetCurrentFile() != before;
      afterSwitch.push_back(switched);
      if (switched && firstTimeOfNext < 0 && Engine(*w).GetTime() >= 0)
        firstTimeOfNext = Engine(*w).GetTime();
      return switched && Engine(*w).GetState() == libvlc_Playing && Engine(*w).GetTime() >= 700;
    })) << "the next recording never played on";
    EXPECT_EQ(FileName(w->GetCurrentFile()), next);
    ASSERT_GE(std::count(afterSwitch.begin(), afterSwitch.end(), false), 3)
        << "too few samples before the end";
    ASSERT_GE(std::count(afterSwitch.begin(), afterSwitch.end(), true), 3)
        << "too few samples after the switch";
    // The demo card's pictures are bright test patterns (a mean near 0.5); the black that
    // opening a recording anew shows has a mean near 0.02.
    std::vector<double> sorted = brightness;
    std::sort(sorted.begin(), sorted.end());
    const double typical = sorted[sorted.size() / 2];
    ASSERT_GT(typical, 0.2);
    for (size_t i = 0; i < brightness.size(); ++i)
      EXPECT_GT(brightness[i], typical / 2)
          << "sample " << i << " of " << brightness.size()
          << (afterSwitch[i] ? ", after" : ", before") << " the switch, is dark";
    // It went on from its start, not from where the recording before ended.
    EXPECT_LT(firstTimeOfNext, 700) << next;
  }
}

}  // namespace
