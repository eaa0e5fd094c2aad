// SPDX-License-Identifier: GPL-3.0-or-later
// X displays of a test's own: a virtual X server (Xvfb) and a window manager (openbox) on it,
// each started and awaited here and nowhere else.
//
// A server picks its display number itself (-displayfd), so programs started side by side
// never fight over a number or a lock file. A manager is ready once it owns the display's
// window-manager selection (WM_S0), its announcement on the root window names a live window
// (the announcement alone may be left over from a manager that ended) and it has taken on a
// probe window (a manager still setting itself up may lose a map request). Both are sent
// SIGTERM when the process that started them dies, however it dies, so none outlives its test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvik::test {

// A program started with its output in a log file of its own.
class ChildProgram {
 public:
  ChildProgram() = default;
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // argv[0] is looked up in PATH; env entries ("NAME=value") replace this process's own.
  // keepFd stays open in the child under its own number. False when it could not start.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             int keepFd = -1);
  bool Running();
  // Sends sig, waits up to ms for the end, then kills. True when it ended within ms.
  bool Stop(int sig, int ms);
  void Signal(int sig);
  pid_t Pid() const { return m_pid; }
  // What it printed so far (its last few kilobytes).
  std::string Log() const;

 private:
  pid_t m_pid = -1;
  int m_logFd = -1;
};

// An Xvfb of this process's own.
class XServer {
 public:
  // Screen as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
  explicit XServer(const std::string& screen = "1920x1080x24");
  ~XServer();
  // Whether Xvfb is installed.
  static bool Available();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when no server could be started (Error() says why).
  const std::string& Display() const { return m_display; }
  const std::string& Error() const { return m_error; }
  // For tests of what a program does when its display goes away (SIGKILL, SIGSTOP).
  void Signal(int sig) { m_server.Signal(sig); }

 private:
  ChildProgram m_server;
  std::string m_display;
  std::string m_error;
  int m_number = -1;
};

// openbox on a display; gone, with the display's manager selection free again, when it is
// destroyed.
class WindowManager {
 public:
  // display: ":N"; empty for this process's DISPLAY.
  explicit WindowManager(std::string display = {});
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether the manager came up and has taken the display; Error() says why not.
  bool Ready() const { return m_ready; }
  const std::string& Error() const { return m_error; }

 private:
  std::string m_display;
  ChildProgram m_manager;
  bool m_ready = false;
  std::string m_error;
};

// Whether some client owns the window-manager selection of display's first screen.
bool WindowManagerSelectionOwned(const std::string& display);

}  // namespace tarvik::test
