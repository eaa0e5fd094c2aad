// SPDX-License-Identifier: GPL-3.0-or-later
// The one main() of the Qt test programs (map, widgets, app), with what every one of them needs:
// a throw-away home (HOME, the XDG folders and the process-wide settings file below it), the
// offscreen platform when there is no display at all, and no display for --gtest_list_tests.
// A program that needs more, or less, registers its set-up once:
//
//   const tarvik::test::GuiTestProgram kProgram({.beforeApplication = [] { ... }});
//
// The area helpers (windowtestutil.h, maptestutil.h) register theirs for every program that
// includes them. A program with nothing to add registers nothing.
#pragma once

#include <functional>
#include <memory>

namespace tarvik::test {

struct GuiTestSetup {
  enum class Application { Widgets, Core };
  // Core: the program only drives other processes and needs no display.
  Application application = Application::Widgets;
  // Before the application object exists: environment, application attributes, URL schemes.
  std::function<void()> beforeApplication;
  // With the application, before the first test; what it returns is kept until the last test
  // has run (an object that must go before the application does).
  std::function<std::shared_ptr<void>()> withApplication;
};

// Registers the program's set-up for the shared main(); one a program.
class GuiTestProgram {
 public:
  explicit GuiTestProgram(GuiTestSetup setup);
};

// What the shared main() runs.
int RunGuiTests(int argc, char** argv);

}  // namespace tarvik::test
