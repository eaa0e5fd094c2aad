// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/incidentmarks.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <cmath>
#include <cstdlib>

QColor IncidentKindColour(IncidentKind kind) {
  switch (kind) {
    case IncidentKind::Impact:
      return QColor(255, 40, 200);  // magenta: the hardest kind, the loudest colour
    case IncidentKind::HardBraking:
      return QColor(255, 140, 0);  // orange
    case IncidentKind::HardAcceleration:
      return QColor(0, 190, 255);  // sky blue
    case IncidentKind::Swerve:
      return QColor(170, 110, 255);  // violet
    case IncidentKind::Locked:
      return QColor(235, 235, 235);  // white: the camera's own mark
  }
  return QColor(235, 235, 235);
}

int IncidentMarkX(int left, int width, double ms, double startMs, double lengthMs) {
  if (!(lengthMs > 0) || width <= 0 || !std::isfinite(ms) || !std::isfinite(startMs)) return -1;
  const double offset = ms - startMs;
  // Both ends count as inside, so a mark at the very end lands on left + width. With left 24,
  // width 400 and a 20000 ms span from 0, 5000 ms gives 124.
  if (offset < 0 || offset > lengthMs) return -1;
  return left + static_cast<int>(width * offset / lengthMs);
}

int IncidentMarkNear(const std::vector<int>& xs, int x, int reach) {
  int best = -1;
  for (size_t i = 0; i < xs.size(); ++i) {
    if (xs[i] < 0 || std::abs(xs[i] - x) > reach) continue;
    if (best < 0 || std::abs(xs[i] - x) < std::abs(xs[best] - x)) best = static_cast<int>(i);
  }
  return best;
}

std::vector<size_t> IncidentPaintOrder(const std::vector<IncidentMark>& marks) {
  std::vector<size_t> order;
  // Pass 0 takes the Locked marks and pass 1 the rest; within each pass the given order is kept.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < marks.size(); ++i)
      if ((marks[i].kind == IncidentKind::Locked) == (pass == 0)) order.push_back(i);
  return order;
}

void ShowIncidentMarkToolTip(QWidget& control, QHelpEvent& help, const std::vector<int>& xs,
                             const IncidentMarkSet& marks) {
  const int mark = IncidentMarkNear(xs, help.pos().x(), 4);
  if (mark < 0 || marks.marks[mark].strToolTip.isEmpty()) {
    QToolTip::hideText();
    help.ignore();
    return;
  }
  QToolTip::showText(help.globalPos(), marks.marks[mark].strToolTip, &control);
}
