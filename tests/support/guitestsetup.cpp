// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "guitestmain.h"
#include "leakcheck.h"
#include "tempdir.h"
#include "xdisplay.h"

namespace tarvik::test {

namespace {

std::optional<GuiTestSetup>& Registered() {
  static std::optional<GuiTestSetup> setup;
  return setup;
}

}  // namespace

GuiTestProgram::GuiTestProgram(GuiTestSetup setup) {
  if (Registered()) {
    std::fputs("a test program registers its set-up twice\n", stderr);
    std::abort();
  }
  Registered() = std::move(setup);
}

int RunGuiTests(int argc, char** argv) {
  KeepRuntimeLoadedLibraries();
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // no display needed
  const GuiTestSetup setup = Registered().value_or(GuiTestSetup{});

  // Settings, documents, the map's profile and the settings' key: all in a folder of the
  // program's own, gone after it (static: the settings object writes on its way out).
  static const TempDir home;
  qputenv("HOME", home.path().c_str());
  qputenv("XDG_DATA_HOME", (home / "data").c_str());
  qputenv("XDG_CACHE_HOME", (home / "cache").c_str());
  qputenv("XDG_CONFIG_HOME", (home / "config").c_str());
  QDir().mkpath(QString::fromStdString(home / "config"));
  CAppSetting::SetInstancePath(home / "config/Tarvik.ini");
  QDir().mkpath(QString::fromStdString(home / "runtime"));
  QFile::setPermissions(QString::fromStdString(home / "runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", (home / "runtime").c_str());
  // TARVIK_TEST_TRACE=1 shows the program's trace on stderr (outside the cases that capture it)
  // and everything the web engine says. Without it a failing test's output is the failure: the
  // web engine's report of how it started and the browser's own log lines are off (the engine's
  // messages go to the trace).
  if (qEnvironmentVariableIsSet("TARVIK_TEST_TRACE")) {
    SetTraceSink(
        [](const char*, int, const std::string& text) { std::fputs(text.c_str(), stderr); });
  } else {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --log-level=3");
  }
  // A window program runs on an X server of its own, so programs side by side never see each
  // other's windows, input or focus, and its own window manager (xdisplay.h) is the only one.
  // TARVIK_TEST_DISPLAY names a display to use instead (to watch a test on the desktop).
  // Static: the server outlives the application and whatever else holds a connection to it.
  static std::unique_ptr<XServer> server;
  if (setup.application == GuiTestSetup::Application::Widgets) {
    if (const char* chosen = std::getenv("TARVIK_TEST_DISPLAY")) {
      qputenv("DISPLAY", chosen);
    } else if (XServer::Available()) {
      server = std::make_unique<XServer>();
      if (server->Display().empty()) {
        std::fprintf(stderr, "no X server for the test: %s\n", server->Error().c_str());
        return 1;
      }
      qputenv("DISPLAY", server->Display().c_str());
    }
    if (qEnvironmentVariableIsSet("DISPLAY")) qunsetenv("WAYLAND_DISPLAY");
  }
  // Without any display the offscreen platform; only for this process, not for the programs
  // a test starts.
  const bool offscreen = setup.application == GuiTestSetup::Application::Widgets &&
                         !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
                         !std::getenv("QT_QPA_PLATFORM");
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (setup.beforeApplication) setup.beforeApplication();

  std::unique_ptr<QCoreApplication> app;
  if (setup.application == GuiTestSetup::Application::Widgets)
    app = std::make_unique<QApplication>(argc, argv);
  else
    app = std::make_unique<QCoreApplication>(argc, argv);
  if (offscreen) qunsetenv("QT_QPA_PLATFORM");
  std::shared_ptr<void> kept;
  if (setup.withApplication) kept = setup.withApplication();
  const int result = RUN_ALL_TESTS();
  kept.reset();
  return result;
}

}  // namespace tarvik::test
