// SPDX-License-Identifier: GPL-3.0-or-later
// A front-and-rear card in the real window: the rear picture in a corner of the front one, the
// click that swaps them, the drag that moves it, the key that steps through the arrangements,
// seeks that move both engines, the rear kept in step with the front, a moment without its rear
// file, and snapshots of what is shown. Real engines play the card mkcard writes, under a real
// window manager with real X input.
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <cstdlib>

#include "app/appstrings.h"
#include "app/channelplayers.h"
#include "ffmpegclip.h"
#include "stringids.h"
#include "tempdir.h"
#include "widgets/channelview.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/videostatic.h"
#include "windowtestutil.h"

using namespace windowtest;

namespace {

class PointerWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) ++releases;
    if (event->type() == QEvent::KeyRelease) ++keys;
    return false;
  }
  int releases = 0;
  int keys = 0;
};

bool XdoTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(10000)) return false;
  if (!WaitFor([&] { return p.state() == QProcess::NotRunning; })) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Where a point of a native widget lies on the screen, as the X server has it: Qt's own mapping
// may not know yet where the window manager put the window.
QPoint Global(QWidget* widget, const QPoint& point) {
  QProcess p;
  p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(widget->winId())});
  p.waitForFinished(10000);
  const QString info = QString::fromLocal8Bit(p.readAllStandardOutput());
  const auto field = [&](const char* name) {
    const int at = info.indexOf(QLatin1String(name));
    return at < 0 ? 0
                  : info.mid(at + int(qstrlen(name)))
                        .section(QLatin1Char('\n'), 0, 0)
                        .trimmed()
                        .toInt();
  };
  return QPoint(field("Absolute upper-left X:"), field("Absolute upper-left Y:")) + point;
}

QStringList At(const QPoint& global) {
  return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

// The share of a widget's pixels on the screen that are clearly brighter than the host's dark
// fill: a picture the engine drew, not the empty surface.
double PictureShare(QWidget* surface) {
  const QPoint at = Global(surface, QPoint(0, 0));
  const QImage shot = surface->screen()
                          ->grabWindow(0, at.x(), at.y(), surface->width(), surface->height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  int bright = 0, all = 0;
  for (int y = 2; y < shot.height() - 2; y += 3)
    for (int x = 2; x < shot.width() - 2; x += 3) {
      ++all;
      if (qGray(shot.pixel(x, y)) > 40) ++bright;
    }
  return all ? static_cast<double>(bright) / all : 0;
}

}  // namespace

class Channels : public WindowManagerSuite {
 protected:
  static void SetUpTestSuite() {
    WindowManagerSuite::SetUpTestSuite();
    s_card = std::make_unique<tarvik::test::TempDir>();
    const auto r = tarvik::test::RunProcess(
        {TARVIK_BINARY_DIR "/tools/mkcard/mkcard", "--two-channel", s_card->path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    s_card.reset();
    WindowManagerSuite::TearDownTestSuite();
  }

  void SetUp() override {
    w = MakeWindow();
    qApp->installEventFilter(&input);
    video = static_cast<CVideoStatic*>(w->GetControl(IDC_VIDEO));
    view = video->Channels();
    // What an earlier test left in the settings does not count here.
    view->SetArrangement(ChannelArrangement::Corner);
    view->SetSwapped(false);
    view->SetCorner(ChannelCorner::BottomRight);
  }
  void TearDown() override { qApp->removeEventFilter(&input); }

  void Open(const std::string& path) {
    w->OpenPath(QString::fromStdString(path));
    ASSERT_TRUE(WaitPlaying(*w));
  }

  const CChannelPlayers& Players() const { return CTarvikDlgTestAccess::Channels(*w); }
  const tarvik::CVlcWrap& Front() const { return Engine(*w); }
  bool RearPlaying() const {
    const tarvik::CVlcWrap* rear = Players().Player();
    return Players().IsStarted() && rear && rear->GetState() == libvlc_Playing &&
           rear->GetTime() > 0;
  }
  // Both engines play from their clocks' report, and neither is on its way to a seek.
  bool BothSettled() const {
    const tarvik::CVlcWrap* rear = Players().Player();
    return rear && !Front().Clock().IsSeeking() && !rear->Clock().IsSeeking() &&
           Front().GetState() == libvlc_Playing && rear->GetState() == libvlc_Playing;
  }

  void Click(QWidget* target) {
    const int releases = input.releases;
    const QPoint at = Global(target, target->rect().center());
    ASSERT_TRUE(XdoTool(At(at) + QStringList{"click", "1"}));
    ASSERT_TRUE(WaitFor([&] { return input.releases > releases; }));
  }
  void Key(const char* key) {
    const int keys = input.keys;
    ASSERT_TRUE(XdoTool({"key", "--window", QString::number(w->winId()), key}));
    ASSERT_TRUE(WaitFor([&] { return input.keys > keys; }));
  }

  static inline std::unique_ptr<tarvik::test::TempDir> s_card;
  std::unique_ptr<TestDlg> w;
  PointerWatch input;
  CVideoStatic* video = nullptr;
  CChannelView* view = nullptr;
};

TEST_F(Channels, RearPictureInTheCornerAndAClickSwapsThem) {
  Open(s_card->path());
  // The paired rows are marked, the count in their tooltip.
  auto* files = static_cast<CTarvikFileListCtrl*>(w->GetControl(IDC_FILE_LIST));
  EXPECT_EQ(files->GetRowChannelCount(0), 2);
  EXPECT_TRUE(files->GetRowNote(0).contains(Lang(textid::kChannelRear)))
      << files->GetRowNote(0).toStdString();

  ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
  QWidget* rear = view->Other();
  QWidget* front = view->Front();
  ASSERT_TRUE(rear->isVisible());
  // A quarter of the host's width, in the lower right corner, above the front picture.
  EXPECT_EQ(rear->width(), video->width() / 4);
  EXPECT_EQ(rear->geometry().right(), video->width() - 1 - kCornerMarginPx);
  EXPECT_EQ(rear->geometry().bottom(), video->height() - 1 - kCornerMarginPx);
  EXPECT_EQ(front->geometry(), video->rect());
  EXPECT_TRUE(WaitFor([&] { return PictureShare(rear) > 0.3; })) << PictureShare(rear);

  Click(rear);
  EXPECT_TRUE(view->IsSwapped());
  EXPECT_EQ(rear->geometry(), video->rect());
  EXPECT_EQ(front->width(), video->width() / 4);
  EXPECT_EQ(front->geometry().bottom(), video->height() - 1 - kCornerMarginPx);
  // The small front picture is above the large rear one: a click on it swaps them back.
  Click(front);
  EXPECT_FALSE(view->IsSwapped());
  EXPECT_EQ(front->geometry(), video->rect());
}

TEST_F(Channels, DragPutsThePictureInAnotherCornerKeptForTheNextStart) {
  Open(s_card->path());
  ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
  QWidget* rear = view->Other();
  const QPoint from = Global(rear, rear->rect().center());
  const QPoint to = Global(video, QPoint(video->width() / 5, video->height() / 5));
  const int releases = input.releases;
  ASSERT_TRUE(XdoTool(At(from) + QStringList{"mousedown", "1"}));
  for (int step = 1; step <= 5; ++step) ASSERT_TRUE(XdoTool(At(from + (to - from) * step / 5)));
  ASSERT_TRUE(XdoTool({"mouseup", "1"}));
  ASSERT_TRUE(WaitFor([&] { return input.releases > releases; }));
  EXPECT_EQ(view->Corner(), ChannelCorner::TopLeft);
  EXPECT_FALSE(view->IsSwapped());  // a drag is no click
  EXPECT_EQ(rear->pos(), QPoint(kCornerMarginPx, kCornerMarginPx));

  // The next window starts with the picture there.
  w.reset();
  auto next = MakeWindow();
  EXPECT_EQ(static_cast<CVideoStatic*>(next->GetControl(IDC_VIDEO))->Channels()->Corner(),
            ChannelCorner::TopLeft);
}

TEST_F(Channels, KeyStepsThroughTheArrangementsAndFullWindowKeepsIt) {
  Open(s_card->path());
  ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
  Activate(w.get());
  QWidget* rear = view->Other();
  QWidget* front = view->Front();
  struct Step {
    ChannelArrangement arrangement;
    bool frontShown, rearShown;
    bool rearPlays;
  };
  const Step steps[] = {
      {ChannelArrangement::SideBySide, true, true, true},
      {ChannelArrangement::OtherOnly, false, true, true},
      {ChannelArrangement::FrontOnly, true, false, false},
      {ChannelArrangement::Corner, true, true, true},
  };
  for (const Step& step : steps) {
    Key("v");
    SCOPED_TRACE(static_cast<int>(step.arrangement));
    ASSERT_EQ(view->Arrangement(), step.arrangement);
    EXPECT_EQ(front->isVisible(), step.frontShown);
    EXPECT_EQ(rear->isVisible(), step.rearShown);
    // The rear's engine plays only while its picture is shown.
    EXPECT_TRUE(WaitFor([&] { return RearPlaying() == step.rearPlays; }));
    if (step.arrangement == ChannelArrangement::SideBySide) {
      EXPECT_EQ(front->geometry(), QRect(0, 0, video->width() / 2, video->height()));
      EXPECT_EQ(rear->geometry().left(), video->width() / 2);
    }
    if (step.arrangement == ChannelArrangement::OtherOnly) {
      EXPECT_EQ(rear->geometry(), video->rect());
    }
  }

  Key("v");  // side by side, then the whole window for the picture
  ASSERT_EQ(view->Arrangement(), ChannelArrangement::SideBySide);
  Key("F11");
  ASSERT_TRUE(WaitFor([&] { return w->IsFullWindow() && video->width() == w->width(); }));
  EXPECT_EQ(view->Arrangement(), ChannelArrangement::SideBySide);
  EXPECT_TRUE(WaitFor([&] { return rear->geometry().left() == video->width() / 2; }));
  EXPECT_TRUE(rear->isVisible());
  Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return !w->IsFullWindow(); }));
}

TEST_F(Channels, SeekMovesBothAndTheRearStaysInStep) {
  Open(s_card->path());
  ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
  CTarvikDlgTestAccess::SeekTo(*w, 6000);
  // Both engines play from the target...
  ASSERT_TRUE(WaitFor([&] { return BothSettled() && Front().GetClock() >= 6000; }));
  const tarvik::CVlcWrap& rear = *Players().Player();
  EXPECT_GE(rear.GetClock(), 6000);
  EXPECT_LT(rear.GetClock(), 8000);
  // ... and stay together while they play (a drift is corrected within a second or so; the
  // bound is generous for a busy machine).
  constexpr int64_t kBoundMs = 300;
  int samples = 0;
  int64_t worst = 0;
  const int64_t until = Front().GetClock() + 2500;
  ASSERT_TRUE(WaitFor([&] {
    if (BothSettled()) {
      ++samples;
      worst = std::max<int64_t>(worst, std::llabs(rear.GetClock() - Front().GetClock()));
    }
    return Front().GetClock() >= until || Front().GetState() != libvlc_Playing;
  }));
  EXPECT_GT(samples, 5);
  EXPECT_LE(worst, kBoundMs);

  // Paused, a seek moves both too.
  w->OnPlayPause();
  ASSERT_TRUE(WaitFor([&] { return rear.GetState() == libvlc_Paused; }));
  CTarvikDlgTestAccess::SeekTo(*w, 2000);
  EXPECT_TRUE(WaitFor([&] {
    return std::llabs(rear.GetClock() - 2000) < 100 && std::llabs(Front().GetClock() - 2000) < 100;
  })) << rear.GetClock()
      << " " << Front().GetClock();
}

TEST_F(Channels, MomentWithoutItsRearFileShowsNoPicture) {
  // A copy of the card whose second moment lost its rear file.
  tarvik::test::TempDir card;
  std::filesystem::copy(s_card->path(), card.path(), std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(card.path() + "/DCIM/Movie/2026_0612_083011_0002R.MP4"));
  Open(card.path());
  ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
  w->StartRecording(1);
  ASSERT_TRUE(WaitFor([&] {
    return w->GetCurrentFile().find("0002F") != std::string::npos && !w->IsOpening() &&
           Front().GetState() == libvlc_Playing;
  }));
  CChannelSurface* rear = view->Other();
  ASSERT_TRUE(rear->isVisible());
  EXPECT_EQ(rear->CaptionNote(), Lang(textid::kNoPicture));
  EXPECT_TRUE(rear->accessibleName().startsWith(Lang(textid::kChannelRear)))
      << rear->accessibleName().toStdString();
  EXPECT_FALSE(Players().IsStarted());
  // The caption is painted where the picture would be.
  EXPECT_TRUE(WaitFor([&] { return PictureShare(rear) > 0.005; }));
  // Its picture is back with the next moment.
  w->StartRecording(2);
  EXPECT_TRUE(WaitFor([&] { return RearPlaying(); }));
  EXPECT_TRUE(rear->CaptionNote().isEmpty());
}

TEST_F(Channels, RearShorterThanTheFrontStaysOnItsLastPicture) {
  // The first moment with a rear of four seconds beside its front of ten.
  tarvik::test::TempDir card;
  const std::filesystem::path movie = std::filesystem::path(card.path()) / "DCIM" / "Movie";
  std::filesystem::create_directories(movie);
  std::filesystem::copy_file(s_card->path() + "/DCIM/Movie/2026_0612_083000_0001F.MP4",
                             movie / "2026_0612_083000_0001F.MP4");
  tarvik::test::ClipSpec shortRear;
  shortRear.width = 640;
  shortRear.height = 360;
  shortRear.fps = 30;
  shortRear.seconds = 4;
  shortRear.source = "testsrc";
  const std::string clip = tarvik::test::MakeClip(shortRear);
  ASSERT_FALSE(clip.empty());
  std::filesystem::copy_file(clip, movie / "2026_0612_083000_0001R.MP4");
  Open(card.path());
  ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
  const tarvik::CVlcWrap& rear = *Players().Player();
  CTarvikDlgTestAccess::SeekTo(*w, 6000);
  // The front plays on past the rear's end; the rear rests paused at its end, its picture shown.
  ASSERT_TRUE(WaitFor([&] {
    return Front().GetClock() > 6500 && rear.GetState() == libvlc_Paused;
  })) << rear.GetState();
  EXPECT_GT(rear.GetTime(), 3000);
  EXPECT_EQ(Front().GetState(), libvlc_Playing);
  EXPECT_TRUE(Players().IsStarted());
  EXPECT_TRUE(WaitFor([&] { return PictureShare(view->Other()) > 0.3; }));
  // Back before its end, it plays again with the front.
  CTarvikDlgTestAccess::SeekTo(*w, 1000);
  EXPECT_TRUE(WaitFor([&] { return RearPlaying() && rear.GetClock() < 3000; }));
}

TEST_F(Channels, SnapshotTakesThePictureShownLargeOrBothSideBySide) {
  Open(s_card->path());
  ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
  tarvik::test::TempDir dir;
  struct Case {
    ChannelArrangement arrangement;
    bool swapped;
    QSize size;  // the front is 1280 x 720, the rear 640 x 360
  };
  const Case cases[] = {
      {ChannelArrangement::Corner, false, {1280, 720}},
      {ChannelArrangement::Corner, true, {640, 360}},
      {ChannelArrangement::OtherOnly, false, {640, 360}},
      {ChannelArrangement::SideBySide, false, {2560, 720}},
  };
  int n = 0;
  for (const Case& c : cases) {
    view->SetArrangement(c.arrangement);
    view->SetSwapped(c.swapped);
    ASSERT_TRUE(WaitFor([&] { return RearPlaying(); }));
    w->snapshotPath = QString::fromStdString(dir.path() + "/shot" + std::to_string(++n) + ".png");
    w->OnSnapshot();
    const QImage shot(w->snapshotPath);
    EXPECT_EQ(shot.size(), c.size) << n;
  }
}
