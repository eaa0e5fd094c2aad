// What the main-window test programs share: the real window with its dialogs answered by the
// test, the demo memory card, and a main() that gives each program its own settings, documents
// and map profile folders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "customevents.h"
#include "leakcheck.h"
#include "mapenvironment.h"
#include "runprocess.h"
#include "settings/appsetting.h"
#include "tarvikdlg.h"

// Reaches the window's private state the tests need to see (timers, the shown picture).
class CTarvikDlgTestAccess {
 public:
  static bool MapPageTimerActive(const CTarvikDlg& w) { return w.m_timerMapPage.isActive(); }
  static uint32_t MediaSerial(const CTarvikDlg& w) { return w.m_session.GetMediaSerial(); }
};

namespace windowtest {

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

// A shown, initialised window.
inline std::unique_ptr<TestDlg> MakeWindow(const char* engine = tarvik::CVlcWrap::kDefaultLibrary) {
  auto w = std::make_unique<TestDlg>(engine);
  w->OnInitDialog();
  w->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 20000));
  return w;
}

inline bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
  return QTest::qWaitFor(condition, ms);
}

// The demo memory card (three trips, ten real recordings), written once per build folder.
inline std::string DemoCard() {
  const std::string card = TARVIK_BINARY_DIR "/tests/app/demo-card";
  if (std::filesystem::exists(card + "/DCIM")) return card;
  const std::string tmp = card + ".tmp" + std::to_string(::getpid());
  const auto r = tarvik::test::RunProcess({TARVIK_BINARY_DIR "/tools/mkcard/mkcard", tmp});
  EXPECT_EQ(r.status, 0) << r.err;
  std::error_code ec;
  std::filesystem::rename(tmp, card, ec);
  if (ec) std::filesystem::remove_all(tmp, ec);  // another test program was quicker
  return card;
}

// Sends one of the window's events and lets it be handled now.
inline void Send(QWidget* w, int type, intptr_t wParam = 0) {
  CTarvikEvent e(type, wParam);
  QCoreApplication::sendEvent(w, &e);
}

// Waits until the engine reports playback time for the recording started last.
inline bool WaitPlaying(CTarvikDlg& w) {
  return WaitFor([&] {
    return !w.IsOpening() && w.GetPlayer().GetState() == libvlc_Playing &&
           w.GetPlayer().GetTime() > 0;
  });
}

inline int RunAll(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // no display needed
  static QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  QDir().mkpath(home.path() + "/config");
  CAppSetting::SetInstancePath((home.path() + "/config/Tarvik.ini").toStdString());
  // The map page that needs no provider script and no network.
  CAppSetting::GetInstance().SaveMapKind(2);
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  PrepareMapEnvironment();
  QApplication app(argc, argv);
  int result;
  {
    CMapProfileScope profile;
    result = RUN_ALL_TESTS();
  }
  tarvik::test::KeepRuntimeLoadedLibraries();
  return result;
}

}  // namespace windowtest
