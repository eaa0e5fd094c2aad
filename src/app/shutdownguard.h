// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds how long the program takes to end once it is asked to: a close or SIGTERM arms a
// watchdog that ends the process after a few seconds even if the playback engine's stop or the
// teardown blocks (as when the display goes away under it), and an exit() called from inside a
// library while the window runs (Qt's answer to a broken X connection) saves the placement and
// ends the process at once instead of tearing down objects other threads still use. A crash or
// abort on another thread once the display is gone ends the process the same way.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

class CShutdownGuard : public QObject {
 public:
  // saveLast saves what can still be saved (the window's placement); it runs on the
  // user-interface thread only.
  CShutdownGuard(QWidget* window, std::function<void()> saveLast, int boundSeconds = 3);
  // main is returning normally; a watchdog already armed stays armed for the teardown.
  ~CShutdownGuard() override;

  // Starts the watchdog; safe to call from a signal handler.
  static void Arm();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
