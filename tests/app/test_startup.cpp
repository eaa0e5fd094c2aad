// SPDX-License-Identifier: GPL-3.0-or-later
// The program from the outside: `tarvik CARD` opens the card and plays its first recording,
// a terminate signal closes it cleanly with status 0, and its settings file lives in the user's
// configuration folder, carried over once from the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/appsettingspath.h"
#include "core/settings/appsetting.h"
#include "democard.h"
#include "guitestmain.h"
#include "programtestutil.h"
#include "runprocess.h"
#include "xdisplay.h"

using tarvik::test::DemoCard;

namespace {

// Drives the real program as another process: no display of its own.
const tarvik::test::GuiTestProgram kProgram(
    {.application = tarvik::test::GuiTestSetup::Application::Core});

unsigned Mode(const std::string& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(SettingsFile, CarriedOverOnceFromTheWorkingDirectory) {
  QTemporaryDir dir;
  const std::string home = dir.path().toStdString();
  const std::string legacy = home + "/Tarvik.ini";
  std::ofstream(legacy) << "[UI]\nMAP_ENABLE=0\n";
  const std::string path = UserSettingsPath(home + "/config");
  EXPECT_EQ(path, home + "/config/TarvikPlayer/Tarvik.ini");

  ASSERT_TRUE(PrepareUserSettingsFile(path, legacy));
  EXPECT_EQ(tarvik::test::ReadFileText(path), "[UI]\nMAP_ENABLE=0\n");
  EXPECT_EQ(Mode(path), 0600u);

  // Once there, the user's file is never replaced by the working directory's.
  std::ofstream(legacy) << "[UI]\nMAP_ENABLE=1\n";
  ASSERT_TRUE(PrepareUserSettingsFile(path, legacy));
  EXPECT_EQ(tarvik::test::ReadFileText(path), "[UI]\nMAP_ENABLE=0\n");

  // Nothing to carry over: an empty private file.
  const std::string fresh = UserSettingsPath(home + "/other");
  ASSERT_TRUE(PrepareUserSettingsFile(fresh, home + "/missing.ini"));
  EXPECT_EQ(tarvik::test::ReadFileText(fresh), "");
  EXPECT_EQ(Mode(fresh), 0600u);
}

TEST(SettingsFile, SavedPlacementIsFittedIntoAScreenAnywhereOnTheDesktop) {
  QTemporaryDir dir;
  CAppSetting settings((dir.path() + "/Tarvik.ini").toStdString(),
                       (dir.path() + "/key").toStdString());
  const WindowRect left{-1280, 0, 0, 1024};  // a screen left of the primary one
  struct Case {
    WindowRect saved;
    WindowRect expected;
  };
  const Case cases[] = {
      {{-1200, 100, -300, 700}, {-1200, 100, -300, 700}},  // inside: kept
      {{-500, 100, 400, 700}, {-900, 100, 0, 700}},        // sticking out: pulled back
      {{-1500, -50, -1000, 200}, {-1280, 0, -480, 560}},   // too small and outside: minimum size
      {{-1300, 0, 200, 2000}, {-1280, 0, 0, 1024}},        // larger than the screen
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(settings.SaveWindowRect(c.saved));
    WindowRect r;
    settings.ReadWindowRect(r, left);
    EXPECT_EQ(r.left, c.expected.left) << c.saved.left;
    EXPECT_EQ(r.top, c.expected.top) << c.saved.left;
    EXPECT_EQ(r.right, c.expected.right) << c.saved.left;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.saved.left;
  }
}

// Without a desktop session the program says so in one line and ends with 1, instead of Qt's
// abort; help and version need no display at all.
TEST(Program, WithoutADisplayExplainsItselfAndStillAnswersHelpAndVersion) {
  struct Case {
    const char* name;
    std::vector<std::string> env;  // what the program's environment holds (nothing else)
    std::vector<std::string> args;
    int status;
    std::vector<const char*> out;  // texts expected on the standard output
    std::vector<const char*> err;  // texts expected in the one line on the standard error
    bool installed = false;        // a copy of the program outside the source tree
    const char* notInErr = "plugin";
  };
  const Case cases[] = {
      {"no display at all", {}, {}, 1, {}, {"DISPLAY", "xvfb-run ./run.sh", "tarvik-cli"}},
      {"a path but no display", {}, {"/nonexistent/card"}, 1, {}, {"xvfb-run ./run.sh"}},
      {"installed, no display", {}, {}, 1, {}, {"`xvfb-run tarvik`", "tarvik-cli"}, true, "run.sh"},
      {"Wayland chosen without a compositor",
       {"QT_QPA_PLATFORM=wayland"},
       {},
       1,
       {},
       {"WAYLAND_DISPLAY", "tarvik-cli"}},
      {"help", {}, {"--help"}, 0, {"Usage: tarvik [PATH]", "--verbose"}, {}},
      {"short help", {}, {"-h"}, 0, {"Usage: tarvik [PATH]"}, {}},
      {"version", {}, {"--version"}, 0, {"tarvik " TARVIK_VERSION "\n"}, {}},
  };
  QTemporaryDir home;
  QTemporaryDir elsewhere;
  const std::string copy = elsewhere.path().toStdString() + "/tarvik";
  std::filesystem::copy_file(programtest::kProgram, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {"/usr/bin/env", "-i", "HOME=" + home.path().toStdString(),
                                     "PATH=/usr/bin:/bin"};
    argv.insert(argv.end(), c.env.begin(), c.env.end());
    argv.push_back(c.installed ? copy : programtest::kProgram);
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = tarvik::test::RunProcess(argv);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const char* text : c.out) EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    for (const char* text : c.err) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.notInErr), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(tarvik::test::SplitLines(r.err).size(), 1u) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // Nothing was written to the user's folders on the way out.
  EXPECT_TRUE(QDir(home.path()).isEmpty());
}

TEST(Program, OpensTheCardGivenOnTheCommandLineAndClosesCleanly) {
  const tarvik::test::XServer x;
  ASSERT_FALSE(x.Display().empty()) << x.Error();
  QTemporaryDir home;
  // A settings file in the working directory, as older versions kept it.
  std::ofstream((home.path() + "/Tarvik.ini").toStdString()) << "[UI]\nMAP=2\n";
  QProcess tarvik;
  QProcessEnvironment env = programtest::Environment(home.path());
  env.insert("DISPLAY", QString::fromStdString(x.Display()));
  tarvik.setProcessEnvironment(env);
  tarvik.setWorkingDirectory(home.path());
  tarvik.start(programtest::kProgram, {QString::fromStdString(DemoCard())});
  ASSERT_TRUE(tarvik.waitForStarted(10000));

  QByteArray err = programtest::ReadUntilPlaying(tarvik);
  ASSERT_TRUE(err.contains("libvlc_MediaPlayerPlaying")) << err.toStdString();
  // All ten recordings of the card were read, and the first one started.
  EXPECT_EQ(err.count("Parse OK"), 10);

  tarvik.terminate();  // SIGTERM
  ASSERT_TRUE(tarvik.waitForFinished(30000));
  err += tarvik.readAllStandardError();
  EXPECT_EQ(tarvik.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tarvik.exitCode(), 0);
  EXPECT_FALSE(err.contains("still not deleted")) << "the page outlived its profile";

  // The settings went to the user's folder, private, carried over from the working directory,
  // with the window's placement saved at close.
  const std::string ini = (home.path() + "/config/TarvikPlayer/Tarvik.ini").toStdString();
  EXPECT_EQ(Mode(ini), 0600u);
  const std::string text = tarvik::test::ReadFileText(ini);
  EXPECT_NE(text.find("MAP=2"), std::string::npos) << text;
  EXPECT_NE(text.find("[WINPOS]"), std::string::npos) << text;
}

// The engine's messages and the sound library's go to the trace, which is off unless asked
// for; on a machine without a sound device the user reads that once, however often the engine
// fails to open one, and nothing else.
TEST(Program, TheTerminalStaysQuietWithoutASoundDevice) {
  static const QByteArray kNoSound = "no sound device could be opened";
  struct Case {
    const char* name;
    QStringList flags;
    bool traceRules;  // QT_LOGGING_RULES turns the trace on
    bool traced;
  } const cases[] = {
      {"the default", {}, false, false},
      {"--verbose", {"--verbose"}, false, true},
      {"the logging rules", {}, true, true},
  };
  const tarvik::test::XServer x;
  ASSERT_FALSE(x.Display().empty()) << x.Error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    QProcessEnvironment env = programtest::Environment(home.path());
    if (!c.traceRules) env.remove("QT_LOGGING_RULES");
    env.insert("DISPLAY", QString::fromStdString(x.Display()));
    // No sound device, also on a desktop that has one.
    env.insert("PULSE_SERVER", "unix:/nonexistent/pulse");
    env.insert("ALSA_CONFIG_PATH", "/nonexistent");
    QProcess tarvik;
    tarvik.setProcessEnvironment(env);
    tarvik.start(programtest::kProgram, c.flags + QStringList{QString::fromStdString(DemoCard())});
    ASSERT_TRUE(tarvik.waitForStarted(10000));
    // Traced: until the trace counts a hundred more failures to open a device. Not traced:
    // until the notice, which comes with the first failure, after the card was read and
    // playback started (and traced, had the trace been on).
    QByteArray err;
    const QDeadlineTimer deadline(60000);
    const auto enough = [&] {
      return c.traced ? err.contains("still no sound device, 100 more attempts")
                      : err.contains(kNoSound);
    };
    while (!enough() && !deadline.hasExpired() && tarvik.state() == QProcess::Running) {
      tarvik.waitForReadyRead(500);
      err += tarvik.readAllStandardError();
    }
    EXPECT_TRUE(enough()) << err.toStdString();
    tarvik.terminate();
    EXPECT_TRUE(tarvik.waitForFinished(30000));
    err += tarvik.readAllStandardError();

    EXPECT_EQ(err.count(kNoSound), 1) << err.toStdString();
    // The first failure in full, once.
    EXPECT_EQ(err.count("failed to create audio output"), c.traced ? 1 : 0) << err.toStdString();
    EXPECT_EQ(err.contains("libvlc_MediaPlayerPlaying"), c.traced) << err.toStdString();
    EXPECT_FALSE(err.contains("--plugin-path")) << err.toStdString();
    for (const QByteArray& line : err.split('\n')) {
      // The engine's own console lines ("[00007f...] module type error: ...") and the sound
      // library's ("ALSA lib ...") never reach the terminal.
      const bool engineLine = line.size() > 18 && line[0] == '[' && line[17] == ']';
      EXPECT_FALSE(engineLine || line.startsWith("ALSA lib")) << line.toStdString();
    }
  }
}

}  // namespace
