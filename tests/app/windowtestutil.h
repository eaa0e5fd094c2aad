// SPDX-License-Identifier: GPL-3.0-or-later
// What the main-window test programs share: the real window with its dialogs answered by the
// test, the demo memory card, and the set-up of the shared main() (guitestmain.h).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tarvikdlg.h"
#include "core/settings/appsetting.h"
#include "democard.h"
#include "guitestmain.h"
#include "map/mapenvironment.h"
#include "runprocess.h"
#include "widgets/customevents.h"
#include "xdisplay.h"

// Reaches the window's private state the tests need to see (timers, the shown picture).
class CTarvikDlgTestAccess {
 public:
  static bool MapPageTimerActive(const CTarvikDlg& w) { return w.m_map.IsPageTimerActive(); }
  static uint32_t MediaSerial(const CTarvikDlg& w) { return w.m_session.GetMediaSerial(); }
  // Where the engine's messages go.
  static QObject* Session(CTarvikDlg& w) { return &w.m_session; }
  // Where the positions are published from.
  static CPositionSync& PositionSync(CTarvikDlg& w) { return w.m_session.Position(); }
  // The engine as the session holds it, for assertions on what it plays.
  static const tarvik::CVlcWrap& Player(const CTarvikDlg& w) { return w.m_session.Player(); }
  // The player of the moment's other channel, beside it.
  static const CChannelPlayers& Channels(const CTarvikDlg& w) { return w.m_session.Channels(); }
  // A seek in the playing recording, as the keys and the slider give it.
  static void SeekTo(CTarvikDlg& w, int64_t ms) { w.m_session.SeekTo(ms); }
  // The session's periodic work stops: a queued start stays queued.
  static void StopSessionTimers(CTarvikDlg& w) { w.m_session.Close(); }
};

namespace windowtest {

inline const tarvik::CVlcWrap& Engine(const CTarvikDlg& w) {
  return CTarvikDlgTestAccess::Player(w);
}

struct Box {
  std::string text;
  std::string caption;
  MsgBoxButtons buttons;
};

// The real window; every dialog it would run is answered from the test's queues.
class TestDlg : public CTarvikDlg {
 public:
  using CTarvikDlg::CTarvikDlg;

  MsgBoxResult MessageBox(const std::string& text, const std::string& caption,
                          MsgBoxButtons buttons, MsgBoxIcon) override {
    boxes.push_back({text, caption, buttons});
    if (boxAnswers.empty()) return MsgBoxResult::Ok;
    const MsgBoxResult answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }

  std::vector<Box> boxes;
  std::deque<MsgBoxResult> boxAnswers;
  // Open dialog: mode and path, or no value for Cancel.
  int openMode = -1;
  std::string openPath;
  std::string copyFolder;
  QString snapshotPath;
  bool realSnapshotDialog = false;
  int configMapKind = -1;
  int aboutRuns = 0;

 protected:
  bool RunOpenDialog(int& mode, std::string& path) override {
    if (openMode < 0) return false;
    mode = openMode;
    path = openPath;
    return true;
  }
  bool AskCopyFolder(std::string& folder) override {
    folder = copyFolder;
    return !folder.empty();
  }
  QString AskSnapshotPath() override {
    return realSnapshotDialog ? CTarvikDlg::AskSnapshotPath() : snapshotPath;
  }
  bool RunConfigDialog(int& mapKind) override {
    if (configMapKind < 0) return false;
    mapKind = configMapKind;
    return true;
  }
  void RunAboutBox() override { ++aboutRuns; }
};

// What the X server and the window manager hold of a window: for the message of a failure.
inline std::string DescribeOnScreen(QWidget* w) {
  const auto run = [](const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return p.readAllStandardOutput().toStdString();
  };
  const QString id = QString::number(w->winId());
  return "window " + id.toStdString() + (w->isVisible() ? " visible" : " hidden") + ", state " +
         std::to_string(w->windowState().toInt()) + "\n" +
         run("xprop", {"-id", id, "WM_STATE", "_NET_WM_STATE", "WM_HINTS"}) +
         run("xwininfo", {"-id", id, "-stats"}) + run("xwininfo", {"-root", "-tree"});
}

// A suite whose tests drive the window with real X input: one window manager, started and
// awaited before its first test, for all of them.
class WindowManagerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_wm = std::make_unique<tarvik::test::WindowManager>();
    ASSERT_TRUE(s_wm->Ready()) << s_wm->Error();
  }
  static void TearDownTestSuite() { s_wm.reset(); }

  static inline std::unique_ptr<tarvik::test::WindowManager> s_wm;
};

// A shown, initialised window.
inline std::unique_ptr<TestDlg> MakeWindow(const char* engine = tarvik::CVlcWrap::kDefaultLibrary) {
  auto w = std::make_unique<TestDlg>(engine);
  w->OnInitDialog();
  w->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 20000)) << DescribeOnScreen(w.get());
  return w;
}

inline bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
  return QTest::qWaitFor(condition, ms);
}

using tarvik::test::DemoCard;

// Sends one of the window's events and lets it be handled now.
inline void Send(QWidget* w, int type, intptr_t wParam = 0) {
  CTarvikEvent e(type, wParam);
  QCoreApplication::sendEvent(w, &e);
}

// Asks the window manager, as a pager or task bar would, to bring window to the front and give
// it the focus, until the window has it: before the manager has taken a window just shown on,
// the request may be refused.
inline void Activate(QWidget* window) {
  bool active = window->isActiveWindow();
  for (int tries = 0; tries < 10 && !active; ++tries) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {"windowactivate", "--sync", QString::number(window->winId())});
    active = WaitFor([&] { return window->isActiveWindow(); }, 3000);
  }
  ASSERT_TRUE(active) << "the window manager did not give the window the focus";
}

// Waits until the engine reports playback time for the recording started last.
inline bool WaitPlaying(CTarvikDlg& w) {
  return WaitFor([&] {
    return !w.IsOpening() && Engine(w).GetState() == libvlc_Playing && Engine(w).GetTime() > 0;
  });
}

// Waits until the engine's clock has moved ms past where it stands now. The engine plays no
// faster than real time, so at least that much time has passed and pictures have been shown
// since: every timer of the window with a shorter period has fired. A check that something does
// NOT happen waits on it for proof that the moment it is about is over.
inline bool WaitClockMoves(CTarvikDlg& w, int64_t ms = 1) {
  const int64_t from = Engine(w).GetTime();
  return WaitFor([&] { return Engine(w).GetTime() >= from + ms; });
}

// Counts one kind of the engine's reports (type and value) as the application delivers them,
// to whichever object takes them. One engine thread's reports arrive in order: once a later
// one has been delivered, every earlier one has been handled.
class EngineReports : public QObject {
 public:
  EngineReports(int type, intptr_t wParam) : m_type(type), m_wParam(wParam) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  int Count() const { return m_count; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (static_cast<int>(e->type()) == m_type &&
        static_cast<CTarvikEvent*>(e)->wParam() == m_wParam)
      ++m_count;
    return QObject::eventFilter(watched, e);
  }

 private:
  const int m_type;
  const intptr_t m_wParam;
  int m_count = 0;
};

// Waits until every event posted so far has been delivered: one posted now comes after them.
inline bool DeliverPosted() {
  bool delivered = false;
  QObject marker;
  QMetaObject::invokeMethod(
      &marker, [&] { delivered = true; }, Qt::QueuedConnection);
  return WaitFor([&] { return delivered; });
}

// Every window test program: the map page that needs no provider script and no network, the
// map's environment before the application and its profile around the tests.
inline const tarvik::test::GuiTestProgram kWindowTestProgram({
    .beforeApplication =
        [] {
          CAppSetting::GetInstance().SaveMapKind(2);
          QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
          PrepareMapEnvironment();
        },
    .withApplication = [] { return std::make_shared<CMapProfileScope>(); },
});

}  // namespace windowtest
