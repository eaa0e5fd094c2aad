// SPDX-License-Identifier: GPL-3.0-or-later
// Which display holds a window: the one with the larger part of it, else the nearest one.
// Qt's own QWidget::screen() goes by the window's centre, which picks the wrong display for a
// window straddling two of them.
#pragma once

#include <QRect>
#include <vector>

#include "app/monitor.h"

class QWidget;

// Index into screens of the display for window: largest overlap, else the smallest distance
// (the first on a tie); -1 without screens.
int PickMonitor(const std::vector<QRect>& screens, const QRect& window);

class CMonitors {
 public:
  // The display of a window (its frame on the desktop); the primary display for no window.
  static CMonitor FromWindow(const QWidget* window);
  static CMonitor FromRect(const QRect& rect);
  static CMonitor GetPrimaryMonitor();
};
