// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a whole: commands on an empty library, play rates, engine-state events,
// keys, language change, a missing engine, saving the placement, layout of the real controls,
// the grip, the S/M/L sizes and full-window mode.
#include <QHeaderView>
#include <QProcess>
#include <QScreen>
#include <QTreeWidget>

#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/ketratooltipctrl.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "widgets/videoslider.h"
#include "windowtestutil.h"
#include "xdisplay.h"

using namespace windowtest;
using tarvik::test::WindowManager;

namespace {

CGdipButton* Button(CTarvikDlg& w, int id) { return static_cast<CGdipButton*>(w.GetControl(id)); }

TEST(MainWindow, CommandsOnAnEmptyLibraryShowOneBoxEach) {
  auto w = MakeWindow();
  using Command = void (CWindowCommands::*)();
  const Command commands[] = {&CWindowCommands::Snapshot, &CWindowCommands::SaveAs,
                              &CWindowCommands::Delete, &CWindowCommands::Unlock,
                              &CWindowCommands::SaveKml};
  for (Command c : commands) {
    w->boxes.clear();
    (CTarvikDlgTestAccess::WindowCommands(*w).*c)();
    ASSERT_EQ(w->boxes.size(), 1u);
    EXPECT_EQ(w->boxes[0].text, LoadLangString(136));
    EXPECT_EQ(w->boxes[0].caption, LoadLangString(146));
  }

  // Play only resets the play button; Stop still resets rate, slider and chart.
  Button(*w, IDC_PLAY)->SetImageSet(1);
  w->Session().PlayPause();
  EXPECT_EQ(Button(*w, IDC_PLAY)->GetImageSet(), 0);
  w->Session().Faster();
  auto* slider = static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK));
  slider->setValue(400);
  w->Session().Stop();
  EXPECT_EQ(w->Session().GetPlayRateIdx(), 7);
  EXPECT_FLOAT_EQ(Engine(*w).GetRate(), 1.0f);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_TRUE(static_cast<CGSensorCtrl*>(w->GetControl(IDC_GSENSOR))->IsIdle());
  EXPECT_TRUE(CTarvikDlgTestAccess::IsBackgroundShown(*w));
  // Full-window mode needs recordings.
  Send(w.get(), WM_TOGGLE_FULL_WINDOW);
  EXPECT_FALSE(CTarvikDlgTestAccess::IsFullWindow(*w));
}

// The green loop (normal picture) means on, the struck-through one (alternate) off.
TEST(MainWindow, AutoPlayNextButtonShowsItsState) {
  auto w = MakeWindow();
  CGdipButton* loop = Button(*w, IDC_LOOP);
  EXPECT_TRUE(w->Session().IsAutoPlayNext());
  EXPECT_FALSE(loop->IsAlternateShown());
  for (int click = 1; click <= 3; ++click) {
    QTest::mouseClick(loop, Qt::LeftButton);
    SCOPED_TRACE(click);
    EXPECT_EQ(w->Session().IsAutoPlayNext(), click % 2 == 0);
    EXPECT_EQ(loop->IsAlternateShown(), !w->Session().IsAutoPlayNext());
  }
}

// Without a settings file the window takes the smallest size, centred in the free area of the
// primary screen.
TEST(MainWindow, FirstStartIsSmallAndCentred) {
  QTemporaryDir dir;
  const std::string before = CAppSetting::GetInstance().GetIniPath();
  CAppSetting::SetInstancePath((dir.path() + "/Tarvik.ini").toStdString());
  auto w = MakeWindow();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(w->geometry(), QRect(area.left() + (area.width() - 800) / 2,
                                 area.top() + (area.height() - 560) / 2, 800, 560));
  w.reset();
  CAppSetting::SetInstancePath(before);
}

TEST(MainWindow, PlayRateStaysInsideTheTable) {
  auto w = MakeWindow();
  for (int i = 0; i < 20; ++i) w->Session().Faster();
  EXPECT_EQ(w->Session().GetPlayRateIdx(), 17);
  EXPECT_FLOAT_EQ(Engine(*w).GetRate(), 4.0f);
  for (int i = 0; i < 20; ++i) w->Session().Slower();
  EXPECT_EQ(w->Session().GetPlayRateIdx(), 0);
  EXPECT_FLOAT_EQ(Engine(*w).GetRate(), 0.3f);
}

TEST(MainWindow, EngineStateEventsSetThePlayButton) {
  auto w = MakeWindow();
  CGdipButton* play = Button(*w, IDC_PLAY);
  struct Step {
    int state;
    int imageSet;
  };
  // Opening and paused show "play"; buffering and playing show "pause"; others change nothing.
  const Step steps[] = {{3, 1}, {4, 0}, {2, 1}, {6, 1}, {1, 0}, {0, 0}, {7, 0}};
  for (const Step& s : steps) {
    w->Session().PostPlayerMessage(WM_PLAYER_STATE, s.state);
    QCoreApplication::processEvents();
    EXPECT_EQ(play->GetImageSet(), s.imageSet) << "state " << s.state;
  }
}

TEST(MainWindow, KeysEscapeEnterF5) {
  CAppSetting::GetInstance().SaveMapKind(0);
  auto w = MakeWindow();
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());

  // F5 reloads the page and, for the Google page, asks for its script a second later.
  ASSERT_TRUE(WaitFor([&] { return !CTarvikDlgTestAccess::MapPageTimerActive(*w); }));
  QTest::keyClick(w->GetControl(IDC_FILE_LIST), Qt::Key_F5);
  EXPECT_TRUE(CTarvikDlgTestAccess::MapPageTimerActive(*w));

  // Enter and Space reach play/pause even from a list that has the focus.
  Button(*w, IDC_PLAY)->SetImageSet(1);
  w->GetControl(IDC_GROUP_LIST)->setFocus();
  QTest::keyClick(w->GetControl(IDC_GROUP_LIST), Qt::Key_Return);
  EXPECT_EQ(Button(*w, IDC_PLAY)->GetImageSet(), 0);
  Button(*w, IDC_PLAY)->SetImageSet(1);
  QTest::keyClick(w->GetControl(IDC_GROUP_LIST), Qt::Key_Space);
  EXPECT_EQ(Button(*w, IDC_PLAY)->GetImageSet(), 0);

  // M mutes and unmutes through the mute button's look.
  QTest::keyClick(w.get(), Qt::Key_M);
  EXPECT_TRUE(Button(*w, IDC_MUTE)->IsAlternateShown());
  QTest::keyClick(w.get(), Qt::Key_M);
  EXPECT_FALSE(Button(*w, IDC_MUTE)->IsAlternateShown());
  CAppSetting::GetInstance().SaveMapKind(2);
}

TEST(MainWindow, LanguageChangeRelabelsTitleTipsAndCaptions) {
  auto w = MakeWindow();
  auto* groups = static_cast<QTreeWidget*>(w->GetControl(IDC_GROUP_LIST));
  const int widthBefore = groups->header()->sectionSize(0);
  ASSERT_TRUE(CAppSetting::GetInstance().SaveLanguage(7));  // German
  Send(w.get(), WM_LANGUAGE_CHANGED, 7);
  const QString german146 = QString::fromStdString(LoadLangString(146));
  EXPECT_EQ(w->windowTitle(), german146);
  EXPECT_EQ(CTarvikDlgTestAccess::GetTitle(*w), german146);
  EXPECT_EQ(w->GetControl(IDC_OPEN)->accessibleName(), QString::fromStdString(LoadLangString(179)));
  EXPECT_EQ(w->GetControl(IDC_OPEN)->accessibleName(), QStringLiteral("Dateien öffnen"))
      << "the German table's text for 179";
  EXPECT_EQ(groups->headerItem()->text(0), QString::fromStdString(LoadLangString(116)));
  EXPECT_EQ(groups->header()->sectionSize(0), widthBefore);
  CAppSetting::GetInstance().SaveLanguage(0);
}

TEST(MainWindow, WorksWithoutTheEngine) {
  auto w = MakeWindow("libtarvik-no-such-engine.so.0");
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(w->boxes[0].text, LoadLangString(133));
  EXPECT_EQ(w->boxes[0].caption, LoadLangString(131));
  w->OpenPath(QString::fromStdString(DemoCard()));
  EXPECT_EQ(w->GetLibrary().GetGroups().size(), 3u);
  EXPECT_EQ(w->GetLibrary().GetFileCount(), 10);
  // Nothing will ever report a time, so nothing may wait for one.
  EXPECT_FALSE(w->Session().IsOpening());
  Send(w.get(), WM_FILE_DBLCLK, 3);
  EXPECT_EQ(w->GetLibrary().GetCurrentFile(), 3);
  EXPECT_EQ(w->boxes.size(), 1u);
}

TEST(MainWindow, CloseSavesTheNormalRectangle) {
  auto w = MakeWindow();
  w->setGeometry(100, 120, 900, 600);
  ASSERT_TRUE(WaitFor([&] { return w->geometry() == QRect(100, 120, 900, 600); }));
  w->ToggleMaximize();
  EXPECT_TRUE(CTarvikDlgTestAccess::IsMaximized(*w));
  w->close();
  WindowRect saved;
  CAppSetting::GetInstance().ReadWindowRect(saved, WindowRect{0, 0, 1920, 1080});
  EXPECT_EQ(saved.left, 100);
  EXPECT_EQ(saved.top, 120);
  EXPECT_EQ(saved.right - saved.left, 900);
  EXPECT_EQ(saved.bottom - saved.top, 600);
}

TEST(MainWindow, ControlsAtTheirPlaces) {
  auto w = MakeWindow();
  struct Size {
    int w, h;
    QRect map;  // the right-hand column grows with the window, from the smallest one's
    int fileListTop;
  };
  for (const Size s : {Size{800, 560, QRect(555, 48, 240, 240), 293},
                       Size{1280, 800, QRect(891, 48, 384, 369), 422}}) {
    w->resize(s.w, s.h);
    ASSERT_TRUE(WaitFor([&] { return w->size() == QSize(s.w, s.h); }));
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    EXPECT_EQ(w->GetControl(IDC_CLOSE)->geometry(), QRect(s.w - 32, 2, 25, 25));
    EXPECT_EQ(w->GetControl(IDC_PLAY)->geometry(), QRect(350, s.h - 56, 48, 48));
    EXPECT_EQ(w->GetControl(IDC_LOCK)->geometry(), QRect(s.w - 59, s.h - 40, 32, 32));
    EXPECT_EQ(w->GetControl(IDC_MAP)->geometry(), s.map);
    EXPECT_EQ(w->GetControl(IDC_FILE_LIST)->geometry().top(), s.fileListTop);
    EXPECT_EQ(w->GetControl(IDC_GROUP_LIST)->geometry().bottom() + 1, s.h - 64);
    // The picture lies inside the video area, inside its edge.
    const QRect area = w->GetControl(IDC_VIDEO_BG)->geometry();
    EXPECT_EQ(area.left(), 5);
    EXPECT_EQ(area.right() + 1, s.map.left() - 5);
    EXPECT_TRUE(area.adjusted(2, 2, -2, -2).contains(w->GetControl(IDC_VIDEO)->geometry()));
  }
  // Switching the chart off gives its height to the video area; the map switch empties the map.
  const int videoBottom = w->GetControl(IDC_VIDEO_BG)->geometry().bottom();
  w->OnGsensorSwitch();
  EXPECT_FALSE(w->GetControl(IDC_GSENSOR)->isVisible());
  EXPECT_GT(w->GetControl(IDC_VIDEO_BG)->geometry().bottom(), videoBottom);
  w->OnGsensorSwitch();
  w->OnMapSwitch();
  EXPECT_EQ(w->GetControl(IDC_MAP)->height(), 0);
  EXPECT_EQ(w->GetControl(IDC_FILE_LIST)->geometry().top(), 48);
  EXPECT_FALSE(CAppSetting::GetInstance().ReadMapEnable());
  w->OnMapSwitch();
  EXPECT_TRUE(CAppSetting::GetInstance().ReadMapEnable());
}

TEST(MainWindow, GripNeverMakesTheWindowSmallerThanTheMinimum) {
  auto w = MakeWindow();
  w->resize(1000, 700);
  ASSERT_TRUE(WaitFor([&] { return w->size() == QSize(1000, 700); }));
  const QPoint grip(995, 695);
  QTest::mousePress(w.get(), Qt::LeftButton, {}, grip);
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), w->mapToGlobal(QPointF(100, 100)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w.get(), &move);
  QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(WaitFor([&] { return w->size() == QSize(800, 560); }));

  // Dragging the gap above the group list changes its height.
  const QRect split = CTarvikDlgTestAccess::GetLayout(*w).listSplit;
  const int before = w->GetControl(IDC_GROUP_LIST)->height();
  QTest::mousePress(w.get(), Qt::LeftButton, {}, split.center());
  QMouseEvent drag(QEvent::MouseMove, QPointF(split.center() - QPoint(0, 30)),
                   w->mapToGlobal(QPointF(split.center() - QPoint(0, 30))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w.get(), &drag);
  QTest::mouseRelease(w.get(), Qt::LeftButton, {}, split.center() - QPoint(0, 30));
  EXPECT_GT(w->GetControl(IDC_GROUP_LIST)->height(), before + 20);
}

TEST(MainWindow, SizeButtonsOnTheWindowsMonitor) {
  auto w = MakeWindow();
  const QRect screen = w->screen()->geometry();
  w->OnWindowSize(WindowSizeKind::Medium);
  EXPECT_TRUE(WaitFor([&] {
    return w->geometry() == QRect(screen.left() + screen.width() / 8,
                                  screen.top() + screen.height() / 8, screen.width() * 4 / 5,
                                  screen.height() * 4 / 5);
  })) << w->geometry().x()
      << "," << w->geometry().y() << " " << w->width() << "x" << w->height();
  w->OnWindowSize(WindowSizeKind::Small);
  EXPECT_TRUE(WaitFor([&] { return w->size() == QSize(800, 560); }));
  // The outline: the top-left corner is cut, the middle of the top edge is not.
  const QRegion mask = w->mask();
  EXPECT_FALSE(mask.contains(QPoint(2, 2)));
  EXPECT_TRUE(mask.contains(QPoint(400, 0)));
}

void FullWindowRoundTrip(std::unique_ptr<TestDlg>& w) {
  w->setGeometry(200, 150, 1000, 700);
  ASSERT_TRUE(WaitFor([&] { return w->geometry() == QRect(200, 150, 1000, 700); }));
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));

  // A double-click on the picture.
  QWidget* video = w->GetControl(IDC_VIDEO);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), video->mapToGlobal(QPointF(10, 10)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(video, &dbl);
  EXPECT_TRUE(CTarvikDlgTestAccess::IsFullWindow(*w));
  const QRect screen = w->screen()->geometry();
  EXPECT_TRUE(WaitFor([&] { return w->width() == screen.width(); }));
  EXPECT_FALSE(w->GetControl(IDC_PLAY)->isVisible());
  EXPECT_FALSE(w->GetControl(IDC_GROUP_LIST)->isVisible());
  // Playback went on.
  EXPECT_TRUE(Engine(*w).IsPlaying());
  // The picture fills the monitor as far as its aspect ratio allows.
  EXPECT_EQ(w->GetControl(IDC_VIDEO)->width(), w->width());

  QTest::keyClick(w.get(), Qt::Key_Escape);  // leaves full-window mode
  EXPECT_FALSE(CTarvikDlgTestAccess::IsFullWindow(*w));
  EXPECT_TRUE(WaitFor([&] { return w->geometry() == QRect(200, 150, 1000, 700); }))
      << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x" << w->height();
  EXPECT_TRUE(w->GetControl(IDC_PLAY)->isVisible());
  EXPECT_TRUE(w->GetControl(IDC_GSENSOR)->isVisible());

  // Stopped playback stays stopped across the toggle.
  w->Session().Stop();
  Send(w.get(), WM_TOGGLE_FULL_WINDOW);
  EXPECT_TRUE(CTarvikDlgTestAccess::IsFullWindow(*w));
  EXPECT_FALSE(Engine(*w).IsPlaying());
  Send(w.get(), WM_TOGGLE_FULL_WINDOW);
  EXPECT_FALSE(Engine(*w).IsPlaying());
  EXPECT_NE(Engine(*w).GetState(), 3);
}

TEST(MainWindow, FullWindowRoundTrip) {
  auto w = MakeWindow();
  FullWindowRoundTrip(w);
}

// The same, and maximising, with a window manager that places and restores windows itself.
TEST(MainWindow, WindowModesUnderAWindowManager) {
  WindowManager wm;
  ASSERT_TRUE(wm.Ready()) << wm.Error();
  auto w = MakeWindow();
  FullWindowRoundTrip(w);
  ASSERT_TRUE(WaitFor([&] { return w->geometry() == QRect(200, 150, 1000, 700); }));
  w->ToggleMaximize();
  EXPECT_TRUE(WaitFor([&] { return w->geometry() == w->screen()->geometry(); }));
  // A double-click on the background restores.
  QTest::mouseDClick(w.get(), Qt::LeftButton, {}, QPoint(w->width() / 2, 30));
  EXPECT_FALSE(CTarvikDlgTestAccess::IsMaximized(*w));
  EXPECT_TRUE(WaitFor([&] { return w->geometry() == QRect(200, 150, 1000, 700); }));
  w.reset();
}

}  // namespace
