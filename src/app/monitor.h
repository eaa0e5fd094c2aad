// SPDX-License-Identifier: GPL-3.0-or-later
// One display of the desktop.
#pragma once

#include <QPointer>
#include <QRect>

class QScreen;

class CMonitor {
 public:
  CMonitor() = default;
  explicit CMonitor(QScreen* screen) : m_screen(screen) {}

  // The whole area of the display on the virtual desktop (not the work area); the primary
  // display's when this one is detached or empty.
  QRect GetBounds() const;
  bool IsAttached() const;

 private:
  QPointer<QScreen> m_screen;
};
