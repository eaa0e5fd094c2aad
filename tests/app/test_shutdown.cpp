// The program ends when it must, whatever the display does: the X server killed under it, a
// terminate signal as the display goes away, or a display that stops answering. Each case runs
// the real program on an X server of its own, playing the demo card; the program must end
// within the test's generous bound and never by a crash signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "democard.h"
#include "guitestmain.h"
#include "programtestutil.h"
#include "runprocess.h"

using tarvik::test::DemoCard;

namespace {

// Drives the real program as another process: no display of its own.
const tarvik::test::GuiTestProgram kProgram(
    {.application = tarvik::test::GuiTestSetup::Application::Core});

// The process display n's lock file names (0 when there is none).
long LockHolder(int n) {
  std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
  long pid = 0;
  lock >> pid;
  return pid;
}

// Whether display n is held by a running X server: a server killed with SIGKILL leaves its lock
// file behind, which must not use up the display numbers over many runs.
bool DisplayHeld(int n) {
  std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
  long pid = 0;
  if (!(lock >> pid)) return lock.is_open();
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// An X server of the test's own, on the first free display number from 140 up.
class OwnXServer {
 public:
  OwnXServer() {
    for (int n = 140; n < 240 && m_display.isEmpty(); ++n) {
      if (DisplayHeld(n)) continue;
      m_number = n;
      const QString display = ":" + QString::number(n);
      m_server.start("Xvfb", {display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
      if (!m_server.waitForStarted(10000)) return;
      const QDeadlineTimer deadline(20000);
      while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        // Another server may have taken the number first: the answer must come from ours, the
        // one whose process the display's lock file names.
        if (tarvik::test::RunProcess({"/usr/bin/xdpyinfo", "-display", display.toStdString()})
                    .status == 0 &&
            m_server.state() == QProcess::Running && LockHolder(n) == m_server.processId()) {
          m_display = display;
          break;
        }
        m_server.waitForFinished(100);
      }
      if (m_display.isEmpty()) {
        m_server.kill();
        m_server.waitForFinished(10000);
      }
    }
  }
  ~OwnXServer() {
    if (m_server.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(m_server.processId()), SIGCONT);
      m_server.kill();
      m_server.waitForFinished(10000);
    }
    // A killed server cannot clean up after itself.
    if (m_number >= 0) {
      std::error_code ec;
      std::filesystem::remove("/tmp/.X" + std::to_string(m_number) + "-lock", ec);
      std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(m_number), ec);
    }
  }
  const QString& Display() const { return m_display; }
  void Signal(int sig) { ::kill(static_cast<pid_t>(m_server.processId()), sig); }

 private:
  QProcess m_server;
  QString m_display;
  int m_number = -1;
};

}  // namespace

TEST(Shutdown, EndsInBoundedTimeWhenTheDisplayGoesAway) {
  enum class Step { KillX, TerminateThenKillX, StopXThenTerminate };
  struct Case {
    const char* name;
    Step step;
  };
  const Case cases[] = {
      {"X server killed", Step::KillX},
      {"terminated as the X server goes", Step::TerminateThenKillX},
      {"X server stops answering, then terminated", Step::StopXThenTerminate},
  };
  const std::string card = DemoCard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnXServer x;
    ASSERT_FALSE(x.Display().isEmpty()) << "no X server could be started";
    QTemporaryDir home;
    QProcess tarvik;
    QProcessEnvironment env = programtest::Environment(home.path());
    env.insert("DISPLAY", x.Display());
    env.remove("WAYLAND_DISPLAY");
    tarvik.setProcessEnvironment(env);
    tarvik.start(programtest::kProgram, {QString::fromStdString(card)});
    ASSERT_TRUE(tarvik.waitForStarted(10000));
    QByteArray err = programtest::ReadUntilPlaying(tarvik);
    ASSERT_TRUE(err.contains("libvlc_MediaPlayerPlaying")) << err.toStdString();

    switch (c.step) {
      case Step::KillX:
        x.Signal(SIGKILL);
        break;
      case Step::TerminateThenKillX:
        tarvik.terminate();
        x.Signal(SIGKILL);
        break;
      case Step::StopXThenTerminate:
        x.Signal(SIGSTOP);
        tarvik.terminate();
        break;
    }
    // Far beyond the program's own bound, which is a few seconds.
    const bool ended = tarvik.waitForFinished(30000);
    err += tarvik.readAllStandardError();
    EXPECT_TRUE(ended) << err.toStdString();
    if (!ended) {
      tarvik.kill();
      tarvik.waitForFinished(10000);
      continue;
    }
    EXPECT_EQ(tarvik.exitStatus(), QProcess::NormalExit)
        << "ended by signal " << tarvik.exitCode() << "\n"
        << err.toStdString();
    EXPECT_FALSE(err.contains("AddressSanitizer")) << err.toStdString();
  }
}
