// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/videoslider.h"

#include <QHelpEvent>
#include <QPainter>

#include "widgets/customevents.h"

CVideoSlider::CVideoSlider(QWidget* parent)
    : COwnerDrawSlider(WM_SEEK_SLIDER, QColor(100, 250, 100), QColor(240, 0, 180), parent) {
  // Qt no longer clears the background, so DrawChannel's first fill has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CVideoSlider::SetIncidentMarks(const IncidentMarkSet& marks, double durationMs) {
  m_marks = marks;
  m_dblDurationMs = durationMs;
  if (accessibleDescription() != marks.strDescription)
    setAccessibleDescription(marks.strDescription);
  update();
}

std::vector<int> CVideoSlider::IncidentMarkXs() const {
  const QRect channel = ChannelRect();
  std::vector<int> xs;
  for (const IncidentMark& m : m_marks.marks)
    xs.push_back(IncidentMarkX(channel.left(), channel.right() - channel.left(), m.dblMs, 0,
                               m_dblDurationMs));
  return xs;
}

bool CVideoSlider::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return COwnerDrawSlider::event(event);
  ShowIncidentMarkToolTip(*this, *static_cast<QHelpEvent*>(event), IncidentMarkXs(), m_marks);
  return true;
}

void CVideoSlider::DrawChannel(QPainter& painter) {
  painter.fillRect(rect(), Qt::black);
  // Sunken edge: dark outer and inner lines at the top left, light ones at the bottom right.
  painter.setPen(QColor(64, 64, 64));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.drawLine(0, 0, 0, height() - 1);
  painter.setPen(QColor(160, 160, 160));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
  painter.setPen(QColor(20, 20, 20));
  painter.drawLine(1, 1, width() - 2, 1);
  painter.drawLine(1, 1, 1, height() - 2);
  painter.setPen(QColor(105, 105, 105));
  painter.drawLine(1, height() - 2, width() - 2, height() - 2);
  painter.drawLine(width() - 2, 1, width() - 2, height() - 2);
  // Incident marks: bars inside the edge, under the thumb.
  const std::vector<int> xs = IncidentMarkXs();
  // The order holds indices into the set, so xs must keep one entry per mark, including the -1
  // ones skipped below.
  for (size_t i : IncidentPaintOrder(m_marks.marks)) {
    if (xs[i] < 0) continue;
    // Three pixels centred on the mark: x 50 covers 49 to 51. Two rows stay free above and below
    // for the edge.
    painter.fillRect(QRect(xs[i] - 1, 2, 3, height() - 4),
                     IncidentKindColour(m_marks.marks[i].kind));
  }
}
