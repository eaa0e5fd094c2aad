// SPDX-License-Identifier: GPL-3.0-or-later
#include "xdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

extern char** environ;

namespace tarvik::test {

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a loaded machine starts a server or a manager in well under a second.
constexpr int kStartMs = 30000;

std::string FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string EnvName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One connection to a display; closed with the object.
class Connection {
 public:
  explicit Connection(const std::string& display) : m_c(xcb_connect(display.c_str(), nullptr)) {}
  ~Connection() { xcb_disconnect(m_c); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool Ok() const { return m_c && !xcb_connection_has_error(m_c); }
  xcb_connection_t* get() const { return m_c; }
  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

  xcb_atom_t Atom(const char* name) const {
    const auto cookie = xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(m_c, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  xcb_window_t SelectionOwner(xcb_atom_t selection) const {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, selection), nullptr),
        &std::free);
    return reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
  }

  // A WINDOW property of window; none when it is unset or the window does not exist.
  xcb_window_t WindowProperty(xcb_window_t window, xcb_atom_t property) const {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
      return XCB_WINDOW_NONE;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
  }

 private:
  xcb_connection_t* m_c;
};

bool SelectionOwned(const Connection& c) { return c.SelectionOwner(c.Atom("WM_S0")) != 0; }

// The manager's announcement on the root names a window that still exists and names itself
// (the check the window-manager conventions give for a live manager).
bool AnnouncementLive(const Connection& c) {
  const xcb_atom_t check = c.Atom("_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t support = c.WindowProperty(c.Root(), check);
  return support != XCB_WINDOW_NONE && c.WindowProperty(support, check) == support;
}

// Whether the manager answers a map request now: a probe window it has taken on carries the
// WM_STATE the manager gives every window it manages. A manager that owns the selection may
// still be setting itself up, and a request that comes then can be lost (the window stays
// unmapped for good); the probe is mapped again until one is answered.
bool ManagerTakesWindows(const Connection& c, Clock::time_point deadline) {
  xcb_connection_t* x = c.get();
  const xcb_window_t probe = xcb_generate_id(x);
  xcb_create_window(x, XCB_COPY_FROM_PARENT, probe, c.Root(), 0, 0, 16, 16, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  static const char kName[] = "window manager probe";
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof kName - 1, kName);
  const xcb_atom_t wmState = c.Atom("WM_STATE");
  bool managed = false;
  while (!managed && Clock::now() < deadline) {
    xcb_unmap_window(x, probe);
    xcb_map_window(x, probe);
    xcb_flush(x);
    const auto again = Clock::now() + std::chrono::milliseconds(500);
    while (!managed && Clock::now() < again) {
      std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
          xcb_get_property_reply(
              x, xcb_get_property(x, 0, probe, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr),
          &std::free);
      managed = reply && reply->type != XCB_ATOM_NONE;
      if (!managed) SleepMs(10);
    }
  }
  xcb_destroy_window(x, probe);
  xcb_flush(x);
  return managed;
}

}  // namespace

ChildProgram::~ChildProgram() {
  Stop(SIGTERM, 10000);
  if (m_logFd >= 0) ::close(m_logFd);
}

bool ChildProgram::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int keepFd) {
  if (argv.empty() || m_pid > 0) return false;
  const std::string program = FindInPath(argv[0]);
  if (program.empty()) return false;
  // The log has no name: nothing is left behind however this process ends.
  if (m_logFd < 0) {
    char path[] = "/tmp/tarvik-test-child-XXXXXX";
    m_logFd = ::mkostemp(path, O_CLOEXEC);
    if (m_logFd < 0) return false;
    ::unlink(path);
  }
  if (::ftruncate(m_logFd, 0) != 0) return false;
  const int log = m_logFd;

  // Everything the child needs is made before the fork: after it only system calls.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : env) replaced = replaced || EnvName(mine) == EnvName(entry);
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Ends with this process, even when it is killed or crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execve(program.c_str(), argp.data(), envp.data());
    ::_exit(127);
  }
  m_pid = pid;
  return true;
}

bool ChildProgram::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
  if (r == 0) return true;
  m_pid = -1;  // ended and reaped (or not ours to wait for any more)
  return false;
}

bool ChildProgram::Stop(int sig, int ms) {
  if (!Running()) return true;
  ::kill(m_pid, SIGCONT);  // a stopped program cannot act on sig
  ::kill(m_pid, sig);
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    if (!Running()) return true;
    SleepMs(10);
  }
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_pid = -1;
  return false;
}

void ChildProgram::Signal(int sig) {
  if (m_pid > 0) ::kill(m_pid, sig);
}

std::string ChildProgram::Log() const {
  struct stat st = {};
  if (m_logFd < 0 || ::fstat(m_logFd, &st) != 0) return {};
  constexpr off_t kTail = 4000;
  const off_t from = st.st_size > kTail ? st.st_size - kTail : 0;
  std::string text(static_cast<size_t>(st.st_size - from), '\0');
  const ssize_t n = ::pread(m_logFd, text.data(), text.size(), from);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

bool XServer::Available() { return !FindInPath("Xvfb").empty(); }

XServer::XServer(const std::string& screen) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    m_error = "no pipe for the display number";
    return;
  }
  // The server takes the first free display number and writes it to the pipe once it accepts
  // connections; no reset when its last client leaves, so a test's clients come and go freely.
  const bool started = m_server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                       screen, "-nolisten", "tcp", "-noreset"},
                                      {}, fds[1]);
  ::close(fds[1]);
  if (!started) {
    ::close(fds[0]);
    m_error = "Xvfb could not be started (scripts/install-deps.sh installs it)";
    return;
  }
  std::string number;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kStartMs);
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p = {fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buffer[16];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;  // the server ended before it had a display
      number.append(buffer, static_cast<size_t>(n));
    } else if (!m_server.Running()) {
      break;
    }
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    m_error = "Xvfb gave no display number: " + m_server.Log();
    m_server.Stop(SIGKILL, 5000);
    return;
  }
  m_number = std::atoi(number.c_str());
  std::string display = std::to_string(m_number);
  display.insert(display.begin(), ':');
  if (!Connection(display).Ok()) {
    m_error = "Xvfb on " + display + " takes no connection: " + m_server.Log();
    m_server.Stop(SIGKILL, 5000);
    return;
  }
  m_display = display;
}

XServer::~XServer() {
  const pid_t pid = m_server.Pid();
  m_server.Stop(SIGTERM, 10000);
  if (m_number < 0 || pid <= 0) return;
  // A server that was killed leaves its lock file; it is removed unless another server has
  // taken the number since.
  const std::string lock = "/tmp/.X" + std::to_string(m_number) + "-lock";
  long holder = 0;
  std::ifstream(lock) >> holder;
  if (holder == pid) {
    std::error_code ec;
    std::filesystem::remove(lock, ec);
    std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(m_number), ec);
  }
}

bool WindowManagerSelectionOwned(const std::string& display) {
  const Connection c(display);
  return c.Ok() && SelectionOwned(c);
}

WindowManager::WindowManager(std::string display) : m_display(std::move(display)) {
  if (m_display.empty()) {
    const char* own = std::getenv("DISPLAY");
    m_display = own ? own : "";
  }
  const Connection c(m_display);
  if (!c.Ok()) {
    m_error = "no display \"" + m_display + "\" to manage";
    return;
  }
  if (SelectionOwned(c)) {
    m_error = "another window manager runs on " + m_display;
    return;
  }
  if (!m_manager.Start({"openbox", "--sm-disable"}, {"DISPLAY=" + m_display})) {
    m_error = "openbox could not be started (scripts/install-deps.sh installs it)";
    return;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kStartMs);
  while (Clock::now() < deadline) {
    if (!m_manager.Running()) {
      m_error = "openbox ended as it started: " + m_manager.Log();
      return;
    }
    if (SelectionOwned(c) && AnnouncementLive(c)) {
      m_ready = ManagerTakesWindows(c, deadline);
      if (!m_ready) m_error = "openbox took no window on " + m_display + ": " + m_manager.Log();
      return;
    }
    SleepMs(20);
  }
  m_error = "openbox did not take " + m_display + ": " + m_manager.Log();
}

WindowManager::~WindowManager() {
  if (!m_manager.Running()) return;
  m_manager.Stop(SIGTERM, 10000);
  // The server frees the selection once it has seen the manager's connection close; the next
  // manager on this display may start after that.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kStartMs);
  while (WindowManagerSelectionOwned(m_display) && Clock::now() < deadline) SleepMs(10);
}

}  // namespace tarvik::test
