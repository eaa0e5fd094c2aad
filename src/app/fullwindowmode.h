// SPDX-License-Identifier: GPL-3.0-or-later
// CFullWindowMode: whether the main window shows only the picture over its whole monitor, and
// what leaving that mode gives back (the rectangle and the maximised state the window had).
// The window is brought to the front again a moment after the window manager made it full
// screen, since some managers leave it behind.
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

class CFullWindowMode : public QObject {
 public:
  static constexpr int kFrontDelayMs = 800;

  // window must outlive this object.
  explicit CFullWindowMode(QWidget& window);

  bool IsOn() const { return m_bOn; }
  // The mode begins: the window's rectangle of now and its maximised state are kept.
  void Enter(bool maximized);
  // The window covers its monitor now: it comes to the front in a moment.
  void BringToFrontSoon() { m_timerFront.start(); }

  struct Before {
    QRect rect;
    bool maximized = false;
  };
  // The mode ends: what the window had before it began.
  Before Leave();

 private:
  QWidget& m_window;
  bool m_bOn = false;
  Before m_before;
  QTimer m_timerFront;
};
