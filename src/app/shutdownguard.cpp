// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shutdownguard.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cerrno>

#include <QEvent>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdlib>

namespace {

std::atomic<unsigned> g_boundSeconds{3};
std::atomic<bool> g_mainReturning{false};
std::atomic<bool> g_armed{false};  // lock-free, so usable in a signal handler
std::atomic<bool> g_endingForLostDisplay{false};
std::function<void()> g_saveLast;
QThread* g_uiThread = nullptr;
struct sigaction g_previousTerm {};
struct sigaction g_previousInt {};
struct sigaction g_previousSegv {};
struct sigaction g_previousBus {};
struct sigaction g_previousAbort {};
int g_displayFd = -1;  // the X connection's socket

void Say(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text, n);
}

void OnWatchdog(int) {
  Say("tarvik: closing took too long (the playback engine or the display is not answering); ending "
      "now\n");
  ::_exit(0);
}

void Chain(const struct sigaction& previous, int sig) {
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
      !(previous.sa_flags & SA_SIGINFO))
    previous.sa_handler(sig);
}

// Arms the watchdog first, then lets the window close as before (the handler main installed).
void OnTerminate(int sig) {
  CShutdownGuard::Arm();
  Chain(sig == SIGTERM ? g_previousTerm : g_previousInt, sig);
}

// Whether the X server has closed our connection: only calls that are safe in a signal handler.
// A server that dies closes its clients' connections one after the other, and a busy machine
// can pause it in between: a thread whose own connection (the engine's) was closed first may
// fault before ours is. The handler waits up to waitMs for ours to follow.
bool DisplayGone(int waitMs) {
  if (g_displayFd < 0) return false;
  pollfd p = {g_displayFd, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  char c;
  const ssize_t n = ::recv(g_displayFd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A thread that still draws when the display vanishes (the engine's picture output, the web
// engine's compositor) can fault on the dead connection, or give up on it with abort(): that is
// the display going away, not a fault of ours, and ends the program as a lost display does. Any
// other fault or abort goes on to the handler before ours, or to the default (a core dump).
void OnFault(int sig) {
  if (DisplayGone(2000)) {
    Say("tarvik: the display connection was lost; ending\n");
    ::_exit(1);
  }
  const struct sigaction& previous = sig == SIGSEGV  ? g_previousSegv
                                     : sig == SIGBUS ? g_previousBus
                                                     : g_previousAbort;
  ::sigaction(sig, &previous, nullptr);
  ::raise(sig);
}

void OnExit() {
  if (g_mainReturning) return;
  g_endingForLostDisplay = true;
  // exit() while the event loop runs: a library gave up (the X connection broke). The engine's
  // and the web engine's threads still run; destroying the objects they use would crash.
  if (g_saveLast && QThread::currentThread() == g_uiThread) g_saveLast();
  Say("tarvik: the display connection was lost; ending\n");
  ::_exit(1);
}

// Runs right after OnExit, so only a second thread that calls exit() while OnExit saves on the
// first gets here: the engine's X library gives up on the same lost display as Qt does. Going
// on, it would destroy the settings being saved; it waits for OnExit's _exit instead.
void HoldOtherExits() {
  if (!g_endingForLostDisplay) return;
  for (;;) ::pause();
}

}  // namespace

CShutdownGuard::CShutdownGuard(QWidget* window, std::function<void()> saveLast, int boundSeconds) {
  g_boundSeconds = static_cast<unsigned>(boundSeconds);
  g_saveLast = std::move(saveLast);
  g_uiThread = QThread::currentThread();
  g_mainReturning = false;

  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = &OnWatchdog;
  ::sigaction(SIGALRM, &action, nullptr);
  action.sa_handler = &OnTerminate;
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &g_previousTerm);
  ::sigaction(SIGINT, &action, &g_previousInt);
  // Writing to a display connection that is gone must not kill the program before it saves.
  ::signal(SIGPIPE, SIG_IGN);
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (x11->connection()) g_displayFd = xcb_get_file_descriptor(x11->connection());
  if (g_displayFd >= 0) {
    action.sa_handler = &OnFault;
    // Not reset on the first fault: two threads can fault on the dead display at once, and the
    // second must reach the handler as well, not the default action.
    action.sa_flags = 0;
    ::sigaction(SIGSEGV, &action, &g_previousSegv);
    ::sigaction(SIGBUS, &action, &g_previousBus);
    ::sigaction(SIGABRT, &action, &g_previousAbort);
  }
  static const bool registered = std::atexit(&HoldOtherExits) == 0 && std::atexit(&OnExit) == 0;
  (void)registered;
  window->installEventFilter(this);
}

CShutdownGuard::~CShutdownGuard() {
  g_mainReturning = true;
  g_saveLast = nullptr;
}

void CShutdownGuard::Arm() {
  // The first request counts: a close that follows SIGTERM does not push the end further out.
  if (!g_armed.exchange(true)) ::alarm(g_boundSeconds.load());
}

bool CShutdownGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) Arm();
  return QObject::eventFilter(watched, event);
}
