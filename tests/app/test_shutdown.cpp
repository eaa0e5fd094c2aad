// SPDX-License-Identifier: GPL-3.0-or-later
// The program ends when it must, whatever the display does: the X server killed under it, a
// terminate signal as the display goes away, or a display that stops answering. Each case runs
// the real program on an X server of its own, playing the demo card; the program must end
// within the test's generous bound and never by a crash signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "democard.h"
#include "guitestmain.h"
#include "programtestutil.h"
#include "runprocess.h"
#include "xdisplay.h"

using tarvik::test::DemoCard;
using tarvik::test::XServer;

namespace {

// Drives the real program as another process: no display of its own.
const tarvik::test::GuiTestProgram kProgram(
    {.application = tarvik::test::GuiTestSetup::Application::Core});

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
    XServer x("1280x800x24");
    ASSERT_FALSE(x.Display().empty()) << x.Error();
    QTemporaryDir home;
    QProcess tarvik;
    QProcessEnvironment env = programtest::Environment(home.path());
    env.insert("DISPLAY", QString::fromStdString(x.Display()));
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
