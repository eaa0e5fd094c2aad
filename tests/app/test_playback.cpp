// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and playing in the real window with the real engine: the three open modes, the
// playback clock, seeking, the end of a recording, double-clicks while a recording is starting,
// snapshots and the file commands.
#include <sys/stat.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <fstream>

#include "app/appstrings.h"
#include "core/library/positionfollowers.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/pngcompassstatic.h"
#include "widgets/pngstatic.h"
#include "widgets/speedlabelstatic.h"
#include "widgets/statusboardstatic.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "widgets/videoslider.h"
#include "windowtestutil.h"

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// A recording map follows the window's positions beside its own map, so the statements the
// window causes can be counted; it follows as long as the returned follower lives.
struct MapCount {
  MapCount(CTarvikDlg& w, tarvik::test::FakeMap& map)
      : sync(CTarvikDlgTestAccess::PositionSync(w)), follower(map) {
    sync.AddObserver(&follower);
  }
  ~MapCount() { sync.RemoveObserver(&follower); }
  CPositionSync& sync;
  CMapFollower follower;
};
std::unique_ptr<MapCount> CountMapStatements(CTarvikDlg& w, tarvik::test::FakeMap& map) {
  return std::make_unique<MapCount>(w, map);
}

size_t Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

TEST(Playback, FolderOpenStartsTheFirstRecordingAfterTheCountdown) {
  auto w = MakeWindow();
  w->openMode = 1;
  w->openPath = DemoCard();
  w->OnOpen();
  EXPECT_EQ(w->GetLibrary().GetGroups().size(), 3u);
  EXPECT_EQ(w->GetLibrary().GetFileCount(), 10);
  // Not yet: the countdown starts it about half a second after the lists are filled.
  EXPECT_EQ(w->GetOpenCountdown(), 5);
  EXPECT_TRUE(w->GetCurrentFile().empty());
  ASSERT_TRUE(WaitPlaying(*w));
  EXPECT_EQ(FileName(w->GetCurrentFile()), "FILE0001.MP4");
  EXPECT_FALSE(w->IsBackgroundShown());
  EXPECT_EQ(static_cast<CGdipButton*>(w->GetControl(IDC_PLAY))->GetImageSet(), 1);
  // The map, the speed label and the GPS lamp follow the clock.
  EXPECT_TRUE(WaitFor([&] {
    return static_cast<CPngStatic*>(w->GetControl(IDC_GPS))->IsActive() &&
           !static_cast<CSpeedLabelStatic*>(w->GetControl(IDC_SPEED))->GetShownText().isEmpty();
  }));
}

TEST(Playback, DiskAndFileOpenStartAtOnce) {
  auto w = MakeWindow();
  w->openMode = 0;
  w->openPath = DemoCard();
  w->OnOpen();
  EXPECT_EQ(FileName(w->GetCurrentFile()), "FILE0001.MP4");
  ASSERT_TRUE(WaitPlaying(*w));

  w->openMode = 2;
  w->openPath = DemoCard() + "/DCIM/100MEDIA/MOVI0005.MOV";
  w->OnOpen();
  EXPECT_EQ(w->GetLibrary().GetFileCount(), 1);
  EXPECT_EQ(FileName(w->GetCurrentFile()), "MOVI0005.MOV");
  ASSERT_TRUE(WaitPlaying(*w));
}

TEST(Playback, RejectedFileGivesAMessageAndNoPlayback) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/FILE0001.MP4").toStdString();
  std::ofstream(path) << "not a recording";
  auto w = MakeWindow();
  w->openMode = 2;
  w->openPath = path;
  w->OnOpen();
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(w->boxes[0].text, LoadLangString(210));
  EXPECT_EQ(w->GetLibrary().GetFileCount(), 0);
  EXPECT_TRUE(w->GetCurrentFile().empty());
  EXPECT_FALSE(Engine(*w).IsPlaying());
}

TEST(Playback, ClockDrivesLampSpeedAndSlider) {
  // A recording whose first three fixes have no position.
  QTemporaryDir dir;
  tarvik::test::RecordingSpec recipe;
  for (int i = 0; i < 10; ++i)
    recipe.fixes.push_back(tarvik::test::MakeFix(25.0 + i * 0.001, 121.5, 30, 40 + i, 90, i >= 3));
  const std::string path = (dir.path() + "/FILE0001.MP4").toStdString();
  tarvik::test::WriteRecording(path, 1781000000, 10000, recipe);
  auto w = MakeWindow();
  tarvik::test::FakeMap map;
  const auto mapFollower = CountMapStatements(*w, map);
  w->OpenPath(QString::fromStdString(path));
  ASSERT_EQ(w->GetLibrary().GetFileCount(), 1);
  w->OnStop();  // the writer's media data is not a picture; the clock is driven by hand

  auto* lamp = static_cast<CPngStatic*>(w->GetControl(IDC_GPS));
  auto* speed = static_cast<CSpeedLabelStatic*>(w->GetControl(IDC_SPEED));
  auto* slider = static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK));
  struct Case {
    int ms;
    bool fix;
    int kmh;
  };
  for (const Case c :
       {Case{500, false, 0}, Case{3000, true, 43}, Case{2999, false, 0}, Case{9900, true, 49}}) {
    w->PostPlayerMessage(WM_PLAYER_TIME, c.ms);
    QCoreApplication::processEvents();
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(lamp->IsActive(), c.fix);
    if (c.fix) {
      EXPECT_EQ(speed->GetSpeedText().trimmed(), QString::number(c.kmh));
    }
    EXPECT_EQ(speed->IsValid(), c.fix);
    EXPECT_EQ(slider->value(), 0);  // the engine knows no length
  }
  // Stop leaves no speed, heading, fix or map marker of the recording behind.
  auto* compass = static_cast<CPngCompassStatic*>(w->GetControl(IDC_COMPASS));
  ASSERT_TRUE(speed->IsValid());
  ASSERT_FALSE(map.moves.empty());
  map.Reset();
  w->OnStop();
  EXPECT_FALSE(speed->IsValid());
  EXPECT_FALSE(lamp->IsActive());
  EXPECT_EQ(compass->GetImageIndex(), 0);
  EXPECT_EQ(Count(map.statements, "pos_clear()"), 1u);
  // Played on at the very fix it stopped at: the marker comes back.
  w->PostPlayerMessage(WM_PLAYER_TIME, 9900);
  QCoreApplication::processEvents();
  EXPECT_EQ(map.moves.size(), 1u);
  w->OnStop();
  // A time of a recording the user has left is dropped.
  w->PostPlayerMessage(WM_PLAYER_TIME, 500);
  QCoreApplication::processEvents();
  const uint32_t serial = CTarvikDlgTestAccess::MediaSerial(*w);
  CTarvikEvent stale(WM_PLAYER_TIME, 3000, serial - 1);
  QCoreApplication::sendEvent(CTarvikDlgTestAccess::Session(*w), &stale);
  EXPECT_FALSE(lamp->IsActive());
}

// The arrow keys and a release of the slider seek at once; while the thumb is dragged the
// seeks are coalesced by the timer, one per tick however many moves there were.
TEST(Playback, SeeksAtOnceExceptWhileDragging) {
  auto w = MakeWindow();
  tarvik::test::FakeMap map;
  const auto mapFollower = CountMapStatements(*w, map);
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  map.Reset();
  auto* slider = static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK));
  const int64_t length = Engine(*w).GetLength();
  ASSERT_GT(length, 1000);
  auto near = [&](int64_t target) {
    return WaitFor([&] { return std::abs(Engine(*w).GetTime() - target) < 1500; });
  };

  // The arrow keys: 5 s, with Shift 30 s (held at the start).
  const int64_t now = Engine(*w).GetTime();
  QTest::keyClick(w.get(), Qt::Key_Right);
  EXPECT_EQ(w->GetSeekTarget(), 0);
  EXPECT_EQ(Count(map.statements, "pathdrived_delete()"), 1u);
  EXPECT_TRUE(near(now + 5000));
  QTest::keyClick(w.get(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(w->GetSeekTarget(), 0);
  EXPECT_TRUE(near(0));

  // Twenty drag moves in one go: one seek, one redraw of the travelled line, at the timer.
  map.Reset();
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 10, slider->height() / 2));
  ASSERT_TRUE(slider->IsDragging());
  for (int i = 1; i <= 20; ++i) {
    slider->setValue(i * 25);
    Send(w.get(), WM_SEEK_SLIDER);
  }
  EXPECT_EQ(w->GetSeekTarget(), length / 1000 * 500);
  EXPECT_TRUE(WaitFor([&] { return w->GetSeekTarget() == 0; }, 2000));
  EXPECT_EQ(Count(map.statements, "pathdrived_delete()"), 1u);
  EXPECT_TRUE(near(length / 1000 * 500));

  // The release seeks at once, to where the thumb was let go.
  map.Reset();
  const QPoint release(slider->ChannelRect().left() + slider->ChannelRect().width() * 8 / 10,
                       slider->height() / 2);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, release);
  EXPECT_EQ(w->GetSeekTarget(), 0);
  EXPECT_EQ(Count(map.statements, "pathdrived_delete()"), 1u);
  EXPECT_TRUE(near(length / 1000 * slider->value()));

  // Position 0 stands for "no seek".
  map.Reset();
  slider->setValue(0);
  Send(w.get(), WM_SEEK_SLIDER);
  EXPECT_EQ(w->GetSeekTarget(), 0);
  EXPECT_EQ(Count(map.statements, "pathdrived_delete()"), 0u);

  // The clock's own slider moves never seek.
  for (int t = 1000; t < 3000; t += 200) w->PostPlayerMessage(WM_PLAYER_TIME, t);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->GetSeekTarget(), 0);
  ASSERT_TRUE(WaitClockMoves(*w, 1000));  // two ticks of the seek timer
  EXPECT_EQ(Count(map.statements, "pathdrived_delete()"), 0u);
}

// What the instruments show: speed, heading, GPS lamp, chart cursor and map marker.
struct Instruments {
  QString speed;
  bool speedValid;
  int compass;
  bool lamp;
  double chartTime;
  size_t markerMoves;
  tarvik::test::MapMove marker;
  bool operator==(const Instruments& o) const {
    return speed == o.speed && speedValid == o.speedValid && compass == o.compass &&
           lamp == o.lamp && chartTime == o.chartTime && marker.latitude == o.marker.latitude &&
           marker.longitude == o.marker.longitude && marker.heading == o.marker.heading;
  }
};

Instruments ReadInstruments(CTarvikDlg& w, const tarvik::test::FakeMap& map) {
  auto* speed = static_cast<CSpeedLabelStatic*>(w.GetControl(IDC_SPEED));
  return {speed->GetSpeedText(),
          speed->IsValid(),
          static_cast<CPngCompassStatic*>(w.GetControl(IDC_COMPASS))->GetImageIndex(),
          static_cast<CPngStatic*>(w.GetControl(IDC_GPS))->IsActive(),
          static_cast<CGSensorCtrl*>(w.GetControl(IDC_GSENSOR))->GetCurrentTime(),
          map.moves.size(),
          map.moves.empty() ? tarvik::test::MapMove{} : map.moves.back()};
}

// The picture as the screen shows it, where the engine draws it.
QImage ShownPicture(CTarvikDlg& w) {
  QWidget* video = w.GetControl(IDC_VIDEO);
  const QPoint at = video->mapToGlobal(QPoint(0, 0));
  return w.screen()
      ->grabWindow(0, at.x(), at.y(), video->width(), video->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

int Distance(const QColor& p, const QColor& q) {
  return std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
         std::abs(p.blue() - q.blue());
}

// Of the places where two pictures clearly differ (what moves between them), the share where
// shown looks like a rather than b. Colour ranges differ between the engine's output and the
// reference, so only the moving parts decide.
double ShareLike(const QImage& shown, const QImage& a, const QImage& b) {
  if (shown.size() != a.size() || shown.size() != b.size() || shown.isNull()) return 0;
  int like = 0, moving = 0;
  for (int y = 0; y < shown.height(); y += 2)
    for (int x = 0; x < shown.width(); x += 2) {
      const QColor pa = a.pixelColor(x, y), pb = b.pixelColor(x, y);
      if (Distance(pa, pb) < 200) continue;
      ++moving;
      const QColor ps = shown.pixelColor(x, y);
      if (Distance(ps, pa) < Distance(ps, pb)) ++like;
    }
  return moving ? static_cast<double>(like) / moving : 0;
}

// The first or the last frame of a recording at the given size, decoded by ffmpeg.
QImage DecodedFrame(const std::string& file, bool last, const QSize& size) {
  QTemporaryDir dir;
  const std::string out = dir.path().toStdString() + "/frame.png";
  std::vector<std::string> args = {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  if (last) args.insert(args.end(), {"-sseof", "-0.2"});
  args.insert(args.end(),
              {"-i", file, "-update", "1", "-vf",
               "scale=" + std::to_string(size.width()) + ":" + std::to_string(size.height()), out});
  if (!last) args.insert(args.end() - 1, {"-frames:v", "1"});
  const auto r = tarvik::test::RunProcess(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
}

// The end of a recording, with auto-play-next on after the last one (the list wraps to the
// first) and with it off (the same recording again): the first picture paused at 0, the slider
// at 0, the play picture, and instruments that belong to time 0, not to the end just left.
TEST(Playback, EndOfARecordingShowsTheFirstPicturePausedAtItsStart) {
  struct Case {
    const char* name;
    bool autoPlayNext;
    int row;
    const char* shownAfter;
  };
  for (const Case c : {Case{"last recording, auto-play on", true, 9, "FILE0001.MP4"},
                       Case{"auto-play off", false, 7, "FILE0008.MP4"}}) {
    SCOPED_TRACE(c.name);
    auto w = MakeWindow();
    w->setGeometry(100, 50, 1400, 1000);  // a picture large enough to compare
    tarvik::test::FakeMap map;
    const auto mapFollower = CountMapStatements(*w, map);
    if (!c.autoPlayNext) w->OnAutoPlayNext();
    w->OpenPath(QString::fromStdString(DemoCard()));
    ASSERT_TRUE(WaitPlaying(*w));
    Send(w.get(), WM_FILE_DBLCLK, c.row);
    ASSERT_TRUE(WaitPlaying(*w));
    auto* slider = static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK));
    slider->setValue(900);
    Send(w.get(), WM_SEEK_SLIDER);
    // Near the end: the instruments show a late fix.
    ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetTime() > 9300; }));
    const Instruments late = ReadInstruments(*w, map);
    EngineReports paused(WM_PLAYER_STATE, libvlc_Paused);
    ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetState() == 4; }, 30000));
    EXPECT_EQ(FileName(w->GetCurrentFile()), c.shownAfter);
    // Whatever the engine still reports must not move anything: all it reported before the
    // pause has been handled once the pause's report has.
    ASSERT_TRUE(WaitFor([&] { return paused.Count() > 0; }));
    EXPECT_EQ(Engine(*w).GetState(), 4);
    EXPECT_LT(Engine(*w).GetTime(), 500);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(static_cast<CGdipButton*>(w->GetControl(IDC_PLAY))->GetImageSet(), 0);
    const Instruments shown = ReadInstruments(*w, map);
    EXPECT_FALSE(shown == late) << "still the instruments of " << late.speed.toStdString();
    EXPECT_EQ(shown.chartTime, 0);
    // The lamp agrees with the instruments: lit over a first fix, dark without one (the engine's
    // "no fix" of its opening comes after the first picture was first shown).
    EXPECT_EQ(shown.lamp, shown.speedValid);
    // Syncing to time 0 again changes nothing: they already show it.
    CTarvikDlgTestAccess::PositionSync(*w).SyncToTime(0, w->IsGsensorEnabled(), w->IsMapEnabled());
    EXPECT_TRUE(ReadInstruments(*w, map) == shown) << shown.speed.toStdString();
    // The picture is the recording's first, not the last one of the recording that ended:
    // nearer to the first frame than to the last, as a decoder of its own gives them. On a busy
    // machine the engine draws it a little after it has paused.
    const std::string shownFile = DemoCard() + "/DCIM/100MEDIA/" + c.shownAfter;
    const QSize size = ShownPicture(*w).size();
    const QImage first = DecodedFrame(shownFile, false, size);
    const QImage last = DecodedFrame(shownFile, true, size);
    double share = 0;
    EXPECT_TRUE(WaitFor([&] {
      const QImage picture = ShownPicture(*w);
      share = picture.size() == size ? ShareLike(picture, first, last) : 0;
      return share > 0.5;
    })) << "share like the first picture: "
        << share;
    if (!c.autoPlayNext) w->OnAutoPlayNext();
  }
}

// A cancelled Open while a recording plays: the engine stops and the window shows it.
TEST(Playback, CancelledOpenLeavesTheStoppedState) {
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  ASSERT_TRUE(WaitFor([&] {
    return w->GetControl(IDC_SEEK) &&
           static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK))->value() > 0;
  }));
  w->openMode = -1;  // Cancel
  w->OnOpen();
  // Including what the engine had posted before it stopped (its stop returns when it has).
  ASSERT_TRUE(DeliverPosted());
  EXPECT_FALSE(Engine(*w).IsPlaying());
  EXPECT_TRUE(w->IsBackgroundShown());
  EXPECT_FALSE(w->GetControl(IDC_VIDEO)->isVisible());
  EXPECT_EQ(static_cast<CGdipButton*>(w->GetControl(IDC_PLAY))->GetImageSet(), 0);
  EXPECT_EQ(static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK))->value(), 0);
  EXPECT_TRUE(static_cast<CGSensorCtrl*>(w->GetControl(IDC_GSENSOR))->IsIdle());
}

TEST(Playback, SecondDoubleClickIsIgnoredUntilTheFirstTime) {
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  Send(w.get(), WM_FILE_DBLCLK, 2);
  EXPECT_TRUE(w->IsOpening());
  Send(w.get(), WM_FILE_DBLCLK, 5);
  Send(w.get(), WM_GROUP_DBLCLK, 2);
  EXPECT_EQ(FileName(w->GetCurrentFile()), "FILG0003.MP4");
  ASSERT_TRUE(WaitPlaying(*w));
  Send(w.get(), WM_GROUP_DBLCLK, 2);  // the first recording of the third trip
  EXPECT_EQ(FileName(w->GetCurrentFile()), "FILE0008.MP4");
  ASSERT_TRUE(WaitPlaying(*w));
  // Outside the rows.
  Send(w.get(), WM_FILE_DBLCLK, -1);
  EXPECT_EQ(FileName(w->GetCurrentFile()), "FILE0008.MP4");
}

TEST(Playback, SnapshotsAtPictureSize) {
  QTemporaryDir dir;
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  struct Case {
    const char* name;
    const char* format;
  };
  // A picture must have been shown before it can be saved.
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetTime() > 1000; }));
  for (const Case c : {Case{"/snap.jpg", "JPEG"}, Case{"/snap.png", "PNG"}}) {
    w->snapshotPath = dir.path() + c.name;
    w->OnSnapshot();
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(w->snapshotPath).size() > 0; }));
    QImage image;
    ASSERT_TRUE(WaitFor([&] { return image.load(w->snapshotPath, c.format); }));
    EXPECT_EQ(image.size(), QSize(1280, 720)) << c.name;
    EXPECT_TRUE(Engine(*w).IsPlaying()) << "playing resumes after the dialog";
  }
  // Paused stays paused. (The engine's pause toggles: wait until the resume above is done.)
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetState() == 3; }));
  ASSERT_TRUE(WaitClockMoves(*w));
  w->OnPlayPause();
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetState() == 4; }));
  w->snapshotPath = dir.path() + "/paused.png";
  w->OnSnapshot();
  EXPECT_TRUE(WaitFor([&] { return QFileInfo(w->snapshotPath).size() > 0; }));
  EXPECT_TRUE(Engine(*w).IsPaused());
  EXPECT_EQ(Engine(*w).GetState(), 4);
}

// Types a name into the save dialog's name field, as a user does.
void TypeName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

// The real save dialog, answered by typing a name without its suffix.
TEST(Playback, SnapshotNeverOverwritesWithoutTheQuestion) {
  QTemporaryDir dir;
  const QString existing = dir.path() + "/shot.jpg";
  std::ofstream(existing.toStdString()) << "keep me";
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetTime() > 1000; }));
  w->realSnapshotDialog = true;
  int dialogs = 0;
  QTimer answer;
  answer.setInterval(50);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    ++dialogs;
    if (dialogs == 2) return dialog->reject();  // second time round: give up
    dialog->setDirectory(dir.path());
    TypeName(dialog, "shot");
    static_cast<QDialog*>(dialog)->accept();
  });
  answer.start();
  w->boxAnswers = {MsgBoxResult::Cancel};
  w->OnSnapshot();
  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(w->boxes[0].caption, LoadLangString(140));
  EXPECT_NE(w->boxes[0].text.find(existing.toStdString()), std::string::npos);
  // A picture asked of the engine would have been taken from the next one it shows.
  ASSERT_TRUE(WaitClockMoves(*w, 500));
  EXPECT_EQ(tarvik::test::ReadFileText(existing.toStdString()), "keep me");

  // Confirmed, the picture replaces the file.
  dialogs = 0;
  w->boxes.clear();
  w->boxAnswers = {MsgBoxResult::Ok};
  QObject::disconnect(&answer, nullptr, nullptr, nullptr);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    ++dialogs;
    dialog->setDirectory(dir.path());
    TypeName(dialog, "shot");
    static_cast<QDialog*>(dialog)->accept();
  });
  w->OnSnapshot();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(w->boxes.size(), 1u);
  QImage image;
  EXPECT_TRUE(WaitFor([&] { return image.load(existing, "JPEG"); }));
}

TEST(Playback, SaveKmlReportsThePathOrTheFolderItCouldNotMake) {
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  const std::string documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  w->OnSaveKml();
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(w->boxes[0].caption, LoadLangString(127));
  const std::string prefix = "Save KML file: " + documents + "/Tarvik/KML/";
  ASSERT_EQ(w->boxes[0].text.rfind(prefix, 0), 0u) << w->boxes[0].text;
  const std::string written = w->boxes[0].text.substr(15, w->boxes[0].text.size() - 15 - 4);
  EXPECT_TRUE(fs::is_regular_file(written)) << written;

  // A KML folder that cannot be made: nothing is written, the box names the folder.
  fs::remove_all(documents + "/Tarvik");
  std::ofstream(documents + "/Tarvik") << "a file where the folder should be";
  w->boxes.clear();
  w->OnSaveKml();
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_NE(w->boxes[0].text.find("Failed"), std::string::npos);
  EXPECT_NE(w->boxes[0].text.find(documents + "/Tarvik/KML/"), std::string::npos);
  fs::remove(documents + "/Tarvik");
}

TEST(Playback, FileCommandsOnTickedTrips) {
  QTemporaryDir dir;
  const std::string card = dir.path().toStdString() + "/card";
  const std::string media = card + "/DCIM/100MEDIA/";
  const int64_t start = 1781000000;
  // Trip 0: two recordings; trip 1: an event recording that is also read-only; trip 2: one.
  tarvik::test::WriteRecording(media + "FILE0001.MP4", start, 60000);
  tarvik::test::WriteRecording(media + "FILE0002.MP4", start + 60, 60000);
  tarvik::test::WriteRecording(media + "FILG0003.MP4", start + 1000, 60000);
  ::chmod((media + "FILG0003.MP4").c_str(), 0444);
  tarvik::test::WriteRecording(media + "FILE0004.MP4", start + 5000, 60000);
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(card));
  w->OnStop();
  ASSERT_EQ(w->GetLibrary().GetGroups().size(), 3u);
  auto* groups = static_cast<CTarvikGroupListCtrl*>(w->GetControl(IDC_GROUP_LIST));
  w->boxes.clear();

  // Nothing ticked.
  w->OnUnlock();
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(w->boxes[0].text, LoadLangString(135));
  EXPECT_EQ(w->boxes[0].caption, LoadLangString(144));

  // Unlock trip 1 after the question: writable again and renamed, no padlock on its rows, and
  // the result said.
  groups->SetCheck(1, true);
  w->boxes.clear();
  w->OnUnlock();
  ASSERT_EQ(w->boxes.size(), 2u);
  EXPECT_EQ(w->boxes[0].buttons, MsgBoxButtons::OkCancel);
  EXPECT_EQ(w->boxes[1].text, SubstitutePath(LoadLangString(566), "1"));
  EXPECT_TRUE(fs::exists(media + "FIL_0003.MP4"));
  EXPECT_FALSE(fs::exists(media + "FILG0003.MP4"));
  EXPECT_EQ(groups->GetRowFlags(1), 0);

  // Copy trip 0 into a folder: the layout below the card comes along; the board is hidden after.
  const std::string target = dir.path().toStdString() + "/backup";
  fs::create_directories(target);
  groups->SetCheck(0, true);
  w->copyFolder = target;
  w->OnSaveAs();
  ASSERT_TRUE(WaitFor([&] { return !w->IsCopyRunning(); }));
  EXPECT_TRUE(fs::exists(target + "/DCIM/100MEDIA/FILE0001.MP4"));
  EXPECT_TRUE(fs::exists(target + "/DCIM/100MEDIA/FILE0002.MP4"));
  EXPECT_FALSE(fs::exists(target + "/DCIM/100MEDIA/FIL_0003.MP4"));
  EXPECT_FALSE(w->GetControl(IDC_STATUS_BOARD)->isVisible());
  EXPECT_TRUE(w->IsBackgroundShown());
  // A target that is not a folder.
  groups->SetCheck(0, true);
  w->boxes.clear();
  w->copyFolder = target + "/DCIM/100MEDIA/FILE0001.MP4";
  w->OnSaveAs();
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(w->boxes[0].text, LoadLangString(132));

  // Trip 2 goes to the trash after the question; Cancel keeps it.
  groups->SetCheck(0, false);
  groups->SetCheck(2, true);
  w->boxes.clear();
  w->boxAnswers = {MsgBoxResult::Cancel};
  w->OnDelete();
  EXPECT_TRUE(fs::exists(media + "FILE0004.MP4"));
  groups->SetCheck(2, true);
  w->boxes.clear();
  w->OnDelete();
  ASSERT_EQ(w->boxes.size(), 1u);
  std::string question = LoadLangString(560);
  question.replace(question.find("%s"), 2, "1");
  EXPECT_EQ(w->boxes[0].text, question);
  EXPECT_EQ(w->boxes[0].caption, LoadLangString(128));
  EXPECT_EQ(w->boxes[0].buttons, MsgBoxButtons::OkCancel);
  EXPECT_FALSE(fs::exists(media + "FILE0004.MP4"));
  EXPECT_TRUE(fs::exists(qgetenv("XDG_DATA_HOME").toStdString() + "/Trash/files/FILE0004.MP4"));
  EXPECT_EQ(w->GetLibrary().GetGroups().size(), 2u);
  EXPECT_EQ(groups->topLevelItemCount(), 2);
}

}  // namespace
