// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

int PickMonitor(const std::vector<QRect>& screens, const QRect& window) {
  int best = -1;
  long long bestArea = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    const QRect overlap = screens[i].intersected(window);
    const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  if (best >= 0) return best;
  // On no display at all: the one nearest to the window, by the gap between the rectangles.
  double bestDistance = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < screens.size(); ++i) {
    const QRect& s = screens[i];
    // The gap is 0 where the spans overlap: a screen ending at x 1919 and a window starting at
    // 2000 are 81 apart.
    const long long dx =
        std::max({0LL, 1LL * s.left() - window.right(), 1LL * window.left() - s.right()});
    const long long dy =
        std::max({0LL, 1LL * s.top() - window.bottom(), 1LL * window.top() - s.bottom()});
    const double distance = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

CMonitor CMonitors::FromRect(const QRect& rect) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  std::vector<QRect> rects;
  rects.reserve(static_cast<size_t>(screens.size()));
  for (QScreen* screen : screens) rects.push_back(screen->geometry());
  const int index = PickMonitor(rects, rect);
  return index >= 0 ? CMonitor(screens[index]) : GetPrimaryMonitor();
}

CMonitor CMonitors::FromWindow(const QWidget* window) {
  if (!window) return GetPrimaryMonitor();
  // A child widget's geometry is relative to its parent, so its corner is mapped to the desktop
  // first.
  const QRect frame = window->isWindow() ? window->frameGeometry()
                                         : QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
  return FromRect(frame);
}

CMonitor CMonitors::GetPrimaryMonitor() { return CMonitor(QGuiApplication::primaryScreen()); }

QRect CMonitor::GetBounds() const {
  if (IsAttached()) return m_screen->geometry();
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry() : QRect();
}

bool CMonitor::IsAttached() const {
  // The pointer turns null when the screen is deleted; the list also rules out one Qt no longer
  // reports.
  return m_screen && QGuiApplication::screens().contains(m_screen.data());
}
