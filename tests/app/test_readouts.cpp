// SPDX-License-Identifier: GPL-3.0-or-later
// The time read-outs, the trip timeline and the help: their texts by table, and on the real
// window playing the demo card, driven by real X input (xdotool) under a real window manager.
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QToolTip>

#include "app/appstrings.h"
#include "app/helpdialog.h"
#include "app/playbackreadouts.h"
#include "core/settings/language.h"
#include "stringids.h"
#include "tracecapture.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/ketratooltipctrl.h"
#include "widgets/timereadout.h"
#include "widgets/triptimeline.h"
#include "widgets/videoslider.h"
#include "windowtestutil.h"
#include "xdisplay.h"

using namespace windowtest;
using tarvik::test::ScopedTimeZone;

namespace {

// The interface language for the length of a scope.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(const char* code) {
    CAppSetting::GetInstance().SaveLanguage(CLanguage::FindCode(code));
  }
  ~ScopedLanguage() { CAppSetting::GetInstance().SaveLanguage(CLanguage::FindCode("ENG")); }
};

TripClock Clock(int64_t ms, int64_t length, int64_t tripMs, int64_t tripLength, int recordings) {
  TripClock c;
  c.valid = true;
  c.iGroup = 0;
  c.nTripRecordings = recordings;
  c.llRecordingMs = ms;
  c.llRecordingLengthMs = length;
  c.llTripMs = tripMs;
  c.llTripLengthMs = tripLength;
  return c;
}

TEST(ReadoutTexts, PositionOfTheRecordingAndOfTheTrip) {
  struct Case {
    const char* language;
    TripClock clock;
    const char* text;
  };
  const Case cases[] = {
      {"ENG", Clock(4200, 10000, 24200, 40000, 4), "0:04 / 0:10 \u00B7 trip 0:24 / 0:40"},
      {"GER", Clock(4200, 10000, 24200, 40000, 4), "0:04 / 0:10 \u00B7 Fahrt 0:24 / 0:40"},
      {"CHS", Clock(4200, 10000, 24200, 40000, 4), "0:04 / 0:10 \u00B7 行程 0:24 / 0:40"},
      // A trip of one recording says it once.
      {"ENG", Clock(59999, 60000, 59999, 60000, 1), "0:59 / 1:00"},
      // Long trips count hours.
      {"ENG", Clock(65000, 180000, 3665000, 7200000, 40),
       "1:05 / 3:00 \u00B7 trip 1:01:05 / 2:00:00"},
      {"ENG", TripClock{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedLanguage language(c.language);
    EXPECT_EQ(CPlaybackReadouts::PositionText(c.clock).toStdString(), c.text);
  }
}

TEST(ReadoutTexts, ClockTimeInTheLanguagesFormat) {
  ScopedTimeZone utc("UTC");
  TripClock clock = Clock(4000, 10000, 4000, 10000, 1);
  clock.llFrameUtcMs = 1781253004000;  // 2026-06-12 08:30:04 UTC
  struct Case {
    const char* locale;
    const char* text;
  };
  const Case cases[] = {
      {"en_US", "6/12/2026 8:30:04\u202FAM"}, {"de_DE", "12.06.2026 08:30:04"},
      {"fr_FR", "12/06/2026 08:30:04"},       {"ja_JP", "2026/06/12 8:30:04"},
      {"ru_RU", "12.06.2026 08:30:04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QString text = CPlaybackReadouts::ClockText(clock, QLocale(QString::fromLatin1(c.locale)));
    // Locale data differ in the space before AM/PM; what matters is date, seconds and year.
    text.replace(QChar(' '), QChar(0x202F));
    QString expected = QString::fromUtf8(c.text);
    expected.replace(QChar(' '), QChar(0x202F));
    EXPECT_EQ(text.toStdString(), expected.toStdString());
  }
  clock.llFrameUtcMs = kNoStartTime;
  EXPECT_TRUE(CPlaybackReadouts::ClockText(clock, QLocale(QLocale::English)).isEmpty());
}

TEST(ReadoutTexts, TheReadoutSplitsItsLinesWhereTheyWouldNotBeReadable) {
  const QString position = QString::fromUtf8("0:04 / 0:10 \u00B7 trip 0:24 / 0:40");
  const QString clock = QStringLiteral("6/12/2026 8:30:04 AM");
  int size = 0;
  EXPECT_EQ(CTimeReadout::LinesFor(position, clock, 600, 40, &size),
            (QStringList{position, clock}));
  EXPECT_GE(size, 12);
  // The title band of the smallest window: recording, trip and clock on three lines.
  EXPECT_EQ(
      CTimeReadout::LinesFor(position, clock, 110, 40, &size),
      (QStringList{QStringLiteral("0:04 / 0:10"), QStringLiteral("trip 0:24 / 0:40"), clock}));
  EXPECT_GE(size, 9);
}

TEST(HelpTexts, ButtonTipsNameTheirKeys) {
  struct Case {
    int control;
    const char* tip;
    const char* expected;
  };
  const Case cases[] = {
      {IDC_PLAY, "Play / pause", "Play / pause (Space, Return)"},
      {IDC_MUTE, "Mute", "Mute (M)"},
      {IDC_STOP, "Stop", "Stop"},  // no key does what it does
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolTipWithKeys(c.control, QString::fromLatin1(c.tip)).toStdString(), c.expected);
}

TEST(HelpTexts, EveryKeyAndMenuInTheInterfaceLanguage) {
  ScopedLanguage german("GER");
  const QList<QStringList> entries = HelpEntries();
  ASSERT_EQ(entries.size(), static_cast<qsizetype>(KeyHelpRows().size() + 9));
  for (const QStringList& entry : entries) {
    ASSERT_EQ(entry.size(), 2);
    EXPECT_FALSE(entry[0].isEmpty());
    EXPECT_FALSE(entry[1].isEmpty()) << entry[0].toStdString();
  }
  EXPECT_EQ(entries[0][1].toStdString(), "Wiedergabe / Pause");
  EXPECT_EQ(entries[1][0],
            KeyName(Qt::Key_Left) + QStringLiteral(", ") + KeyName(Qt::Key_Right) +
                QStringLiteral(", ") +
                QKeySequence(Qt::SHIFT | Qt::Key_Left).toString(QKeySequence::NativeText) +
                QStringLiteral(", ") +
                QKeySequence(Qt::SHIFT | Qt::Key_Right).toString(QKeySequence::NativeText));
  const QString all = [&] {
    QStringList lines;
    for (const QStringList& e : entries) lines << e.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
  }();
  for (const char* part : {"Rechtsklick auf eine Fahrt", "Rechtsklick auf die KML-Schaltfläche",
                           "Rechtsklick auf die Titelleiste", "Die Route auf der Karte",
                           "Ein Klick spielt ab dieser Stelle", "Zeitleiste der Fahrt"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(part))) << part;
}

// ---- the real window ----

// Runs xdotool with the event loop turning, so the window handles the input as it comes.
bool XdoTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(10000)) return false;
  if (!WaitFor([&] { return p.state() == QProcess::NotRunning; })) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList At(const QPoint& global) {
  return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

// Whole seconds of "m:ss" at the start of text; -1 when it does not start so.
int LeadingSeconds(const QString& text) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^(\\d+):(\\d\\d)")).match(text);
  return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
}

class ReadoutWindow : public WindowManagerSuite {
 protected:
  void SetUp() override {
    w = MakeWindow();
    w->setGeometry(QRect(100, 100, 1200, 760));
    ASSERT_TRUE(WaitFor([&] { return w->geometry() == QRect(100, 100, 1200, 760); }));
    w->OpenPath(QString::fromStdString(DemoCard()));
    ASSERT_TRUE(WaitPlaying(*w));
    readouts = w->GetReadouts();
    ASSERT_NE(readouts, nullptr);
  }

  CTripTimeline& Timeline() const { return *readouts->Timeline(); }
  // The point of the timeline where trip position ms is drawn.
  QPoint TimelineAt(int64_t ms) const {
    const int x = TimelineX(Timeline().width(), ms, Timeline().GetLengthMs());
    return Timeline().mapToGlobal(QPoint(x, Timeline().height() / 2));
  }
  // Waits until recording index plays at or past fromMs.
  bool WaitPlayingAt(int index, int64_t fromMs) {
    return WaitFor([&] {
      return w->GetLibrary().GetCurrentFile() == index && !w->IsOpening() &&
             Engine(*w).GetState() == libvlc_Playing && Engine(*w).GetTime() >= fromMs &&
             w->GetSeekInFlight() == 0;
    });
  }

  std::unique_ptr<TestDlg> w;
  CPlaybackReadouts* readouts = nullptr;
};


TEST_F(ReadoutWindow, TheReadoutsMoveWithThePicture) {
  CTimeReadout& readout = *readouts->Readout();
  EXPECT_TRUE(readout.isVisible());
  // In the title band, between the speed and the size buttons.
  EXPECT_LT(readout.geometry().bottom(), 48);
  EXPECT_GT(readout.width(), 100);
  const QRegularExpression shape(
      QString::fromUtf8("^(\\d:\\d\\d) / 0:10 \u00B7 trip (\\d:\\d\\d) / 0:40$"));
  ASSERT_TRUE(WaitClockMoves(*w, 2000));
  // What the read-out says is where the engine is (it moves on while we look: a second's slack).
  for (int look = 0; look < 3; ++look) {
    const int64_t engine = Engine(*w).GetTime();
    const QString text = readout.GetPositionText();
    const QRegularExpressionMatch m = shape.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_NEAR(LeadingSeconds(text), engine / 1000, 1) << text.toStdString();
    EXPECT_EQ(LeadingSeconds(m.captured(2)), LeadingSeconds(text));  // the first recording
    // The demo card's first recording starts at 08:30:00 on the camera's clock; both texts
    // come from the same playback time.
    EXPECT_TRUE(readout.GetClockText().contains(
        QStringLiteral("8:30:%1").arg(LeadingSeconds(text), 2, 10, QLatin1Char('0'))))
        << readout.GetClockText().toStdString() << " at " << text.toStdString();
    EXPECT_TRUE(readout.GetClockText().contains(QStringLiteral("2026")));
    ASSERT_TRUE(WaitClockMoves(*w, 1000));
  }
  // The second recording: its own time, the trip's from 0:10 on.
  Send(w.get(), WM_FILE_DBLCLK, 1);
  ASSERT_TRUE(WaitPlayingAt(1, 1000));
  ASSERT_TRUE(WaitFor([&] {
    return readout.GetPositionText().contains(QStringLiteral("trip 0:1"));
  })) << readout.GetPositionText().toStdString();
  EXPECT_TRUE(readout.GetClockText().contains(QStringLiteral("8:30:1")))
      << readout.GetClockText().toStdString();
  // Ten ticks a second, one new text a second.
  const int changes = readout.GetTextChanges();
  ASSERT_TRUE(WaitClockMoves(*w, 2000));
  EXPECT_LE(readout.GetTextChanges() - changes, 4);
  // Stopped: no time to show.
  w->OnStop();
  EXPECT_TRUE(readout.GetPositionText().isEmpty());
  EXPECT_TRUE(readout.GetClockText().isEmpty());
  EXPECT_EQ(Timeline().GetPosition(), -1);
}

TEST_F(ReadoutWindow, TheTimelineShowsTheTripAndPlaysWhereItIsPressed) {
  // G0 of the demo card: four recordings of 10 s, a knock in the locked third one.
  ASSERT_EQ(Timeline().GetSegments().size(), 4u);
  EXPECT_EQ(Timeline().GetLengthMs(), 40000);
  EXPECT_EQ(Timeline().GetCurrent(), 0);
  const std::vector<int> bounds = Timeline().BoundaryXs();
  ASSERT_EQ(bounds.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(bounds[i], (Timeline().width() - 1) * (i + 1) / 4, 1) << i;
  // Once the trip's search has ended.
  ASSERT_TRUE(WaitFor([&] { return !Timeline().GetMarks().marks.empty(); }));
  // Said to assistive technology as the seek slider says its marks.
  EXPECT_TRUE(Timeline().accessibleDescription().startsWith(QStringLiteral("Incidents: ")))
      << Timeline().accessibleDescription().toStdString();
  EXPECT_EQ(Timeline().accessibleName(), QStringLiteral("Trip timeline"));
  for (const IncidentMark& m : Timeline().GetMarks().marks) {
    EXPECT_GE(m.dblMs, 20000);  // in FILG0003
    EXPECT_LT(m.dblMs, 30000);
  }
  // Under the seek slider, as wide as it.
  const QRect slider = w->GetControl(IDC_SEEK)->geometry();
  EXPECT_EQ(Timeline().geometry().left(), slider.left());
  EXPECT_EQ(Timeline().geometry().width(), slider.width());
  EXPECT_GT(Timeline().geometry().top(), slider.bottom());

  // A click at 0:25 of the trip plays the third recording from 0:05.
  ASSERT_TRUE(XdoTool(At(TimelineAt(25000)) + QStringList{"click", "1"}));
  ASSERT_TRUE(WaitPlayingAt(2, 4500))
      << w->GetLibrary().GetCurrentFile() << " @ " << Engine(*w).GetTime();
  EXPECT_LT(Engine(*w).GetTime(), 9000);
  EXPECT_EQ(Timeline().GetCurrent(), 2);
  ASSERT_TRUE(WaitFor(
      [&] { return readouts->Readout()->GetPositionText().contains(QStringLiteral("trip 0:2")); }));

  // A drag from 0:05 to 0:36 plays the fourth from 0:06 (the place it was let go).
  ASSERT_TRUE(XdoTool(At(TimelineAt(5000)) + QStringList{"mousedown", "1"}));
  for (int64_t ms : {15000, 25000, 36000}) ASSERT_TRUE(XdoTool(At(TimelineAt(ms))));
  ASSERT_TRUE(XdoTool({"mouseup", "1"}));
  ASSERT_TRUE(WaitPlayingAt(3, 5500))
      << w->GetLibrary().GetCurrentFile() << " @ " << Engine(*w).GetTime();
  EXPECT_LT(Engine(*w).GetTime(), 9500);
  EXPECT_FALSE(Timeline().IsDragging());
}

TEST_F(ReadoutWindow, ThePointerRestingOnAMarkOrAButtonIsToldWhatItIs) {
  // An incident mark on the trip timeline: its kind, time and strength.
  ASSERT_TRUE(WaitFor([&] { return !Timeline().GetMarks().marks.empty(); }));
  const IncidentMark mark = Timeline().GetMarks().marks.front();
  ASSERT_TRUE(XdoTool(At(TimelineAt(static_cast<int64_t>(mark.dblMs)))));
  ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), mark.strToolTip);
  EXPECT_TRUE(mark.strToolTip.contains(QStringLiteral("Strength: ")))
      << mark.strToolTip.toStdString();
  EXPECT_TRUE(mark.strToolTip.contains(QStringLiteral("0:0"))) << mark.strToolTip.toStdString();

  // The same on the seek slider while the recording that holds it plays.
  Send(w.get(), WM_FILE_DBLCLK, 2);
  ASSERT_TRUE(WaitPlayingAt(2, 1));
  auto* slider = static_cast<CVideoSlider*>(w->GetControl(IDC_SEEK));
  ASSERT_TRUE(WaitFor([&] { return !slider->GetIncidentMarks().marks.empty(); }));
  const int x = slider->IncidentMarkXs().front();
  ASSERT_GE(x, 0);
  XdoTool(At(w->mapToGlobal(QPoint(0, 0))));
  ASSERT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));
  ASSERT_TRUE(XdoTool(At(slider->mapToGlobal(QPoint(x, 3)))));
  ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), slider->GetIncidentMarks().marks.front().strToolTip);
  EXPECT_TRUE(QToolTip::text().startsWith(Lang(IncidentKindStringId(IncidentKind::Impact))))
      << QToolTip::text().toStdString();

  // And on the G-sensor chart.
  auto* chart = static_cast<CGSensorCtrl*>(w->GetControl(IDC_GSENSOR));
  ASSERT_FALSE(chart->GetIncidentMarks().marks.empty());
  const int chartX = chart->IncidentMarkXs().front();
  ASSERT_GE(chartX, 0);
  ASSERT_TRUE(XdoTool(At(chart->mapToGlobal(QPoint(chartX, chart->height() / 2)))));
  ASSERT_TRUE(WaitFor([&] {
    return QToolTip::isVisible() &&
           QToolTip::text() == chart->GetIncidentMarks().marks.front().strToolTip;
  })) << QToolTip::text().toStdString();

  // The play button names its keys.
  Activate(w.get());
  QWidget* play = w->GetControl(IDC_PLAY);
  ASSERT_TRUE(XdoTool(At(play->mapToGlobal(play->rect().center()))));
  ASSERT_TRUE(WaitFor([&] { return w->findChild<CKetraToolTipCtrl*>()->IsTipShown(); }));
  EXPECT_EQ(w->findChild<CKetraToolTipCtrl*>()->GetShownText(),
            Lang(textid::kTipPlayPause) + QStringLiteral(" (Space, Return)"));
}

TEST_F(ReadoutWindow, F1AndTheQuestionMarkShowTheHelpInTheInterfaceLanguage) {
  Activate(w.get());
  ASSERT_TRUE(XdoTool({"key", "F1"}));
  ASSERT_TRUE(WaitFor([&] { return w->GetHelpDialog() && w->GetHelpDialog()->isVisible(); }));
  CHelpDialog* help = w->GetHelpDialog();
  EXPECT_EQ(help->windowTitle().toStdString(), "Keys and menus");
  const QString shown = help->findChild<QLabel*>()->text();
  for (const QStringList& entry : HelpEntries()) {
    EXPECT_TRUE(shown.contains(entry[0].toHtmlEscaped())) << entry[0].toStdString();
    EXPECT_TRUE(shown.contains(entry[1].toHtmlEscaped())) << entry[1].toStdString();
  }
  // The whole box on the screen, over the window.
  EXPECT_TRUE(w->screen()->availableGeometry().contains(help->frameGeometry()) ||
              help->height() > w->screen()->availableGeometry().height());
  help->close();
  ASSERT_TRUE(WaitFor([&] { return !help->isVisible(); }));

  // In German, by the "?" in the title band.
  ScopedLanguage german("GER");
  Send(w.get(), WM_LANGUAGE_CHANGED, CAppSetting::GetInstance().GetLanguageIndex());
  CGdipButton* button = readouts->HelpButton();
  ASSERT_TRUE(button->isVisible());
  EXPECT_LT(button->geometry().bottom(), 48);
  ASSERT_TRUE(
      XdoTool(At(button->mapToGlobal(button->rect().center())) + QStringList{"click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return help->isVisible(); }));
  EXPECT_EQ(help->windowTitle().toStdString(), "Tasten und Menüs");
  EXPECT_TRUE(
      help->findChild<QLabel*>()->text().contains(QStringLiteral("Rechtsklick auf eine Fahrt")));
  EXPECT_EQ(w->GetControl(IDC_HELP), button);
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Tasten und Menüs (F1)"));
  help->close();
  Send(w.get(), WM_LANGUAGE_CHANGED, CLanguage::FindCode("ENG"));
}

TEST_F(ReadoutWindow, FullWindowHidesThemAndBringsThemBack) {
  Send(w.get(), WM_TOGGLE_FULL_WINDOW);
  ASSERT_TRUE(WaitFor([&] { return w->IsFullWindow(); }));
  EXPECT_FALSE(readouts->Readout()->isVisible());
  EXPECT_FALSE(Timeline().isVisible());
  EXPECT_FALSE(readouts->HelpButton()->isVisible());
  Send(w.get(), WM_TOGGLE_FULL_WINDOW);
  ASSERT_TRUE(WaitFor([&] { return !w->IsFullWindow(); }));
  EXPECT_TRUE(readouts->Readout()->isVisible());
  EXPECT_TRUE(Timeline().isVisible());
}

}  // namespace
