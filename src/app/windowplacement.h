// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a top-level window at a rectangle and sees that it stays there.
//
// Qt keeps its own idea of where a top-level window is and drops a geometry request equal to
// it. That idea goes stale whenever the window manager moves its frame without telling the
// window (the window's place inside the frame does not change, so the X server sends nothing),
// and a manager may also answer the first request of a pair with a placement of its own. Either
// way a size button could leave the window where it was. So the request also goes to the X
// server directly when the server has the window elsewhere, and for a short while afterwards,
// as long as Qt believes the window is at the wanted place, the server's place is compared with
// it: a window that settles elsewhere behind Qt's back is asked again, a few times.
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <optional>

class QWidget;

class CWindowPlacement : public QObject {
  Q_OBJECT
 public:
  explicit CWindowPlacement(QWidget* window);

  // Places the window at rect (Qt's logical pixels, as QWidget::setGeometry takes them).
  void Place(const QRect& rect);
  // Stops watching, for when the user takes the window elsewhere.
  void Cancel();
  bool Watching() const { return m_timer.isActive(); }

  // Where the X server has the window, in logical pixels; no value off X11.
  static std::optional<QRect> ServerGeometry(const QWidget* window);

 private:
  void Check();
  bool Request(const QRect& rect);

  QWidget* m_pWindow;
  QTimer m_timer;
  QRect m_target;
  std::optional<QRect> m_last;
  int m_nChecks = 0;
  int m_nRetries = 0;
};
