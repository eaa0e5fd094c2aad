// A window manager (openbox) on ctest's display for the tests that drive the window with real X
// input the way a desktop places, activates and restores it.
#pragma once

#include <QProcess>
#include <QTest>

namespace windowtest {

class WindowManager {
 public:
  // Exits at once when another manager runs.
  WindowManager() { m_process.start(QStringLiteral("openbox"), {}); }
  ~WindowManager() {
    m_process.terminate();
    m_process.waitForFinished(10000);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool Started() { return m_process.waitForStarted(10000); }

  // A manager is ready once it has announced itself on the root window.
  static bool Announced() {
    return QTest::qWaitFor(
        [] {
          QProcess xprop;
          xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
          return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
        },
        20000);
  }

 private:
  QProcess m_process;
};

}  // namespace windowtest
