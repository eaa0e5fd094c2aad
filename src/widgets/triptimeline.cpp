// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/triptimeline.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "core/library/triptime.h"

int TimelineX(int width, int64_t ms, int64_t lengthMs) {
  if (lengthMs <= 0 || width <= 0) return -1;
  ms = std::clamp<int64_t>(ms, 0, lengthMs);
  return static_cast<int>(static_cast<long double>(width - 1) * ms / lengthMs);
}

int64_t TimelineMsAtX(int width, int x, int64_t lengthMs) {
  if (lengthMs <= 0 || width <= 1) return 0;
  x = std::clamp(x, 0, width - 1);
  return static_cast<int64_t>(static_cast<long double>(lengthMs) * x / (width - 1));
}

CTripTimeline::CTripTimeline(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  setCursor(Qt::PointingHandCursor);
}

void CTripTimeline::SetTrip(std::vector<TripTimelineSegment> segments, int current) {
  m_segments = std::move(segments);
  m_llLengthMs = 0;
  for (const TripTimelineSegment& s : m_segments)
    m_llLengthMs = std::max(m_llLengthMs, s.llStartMs + s.llLengthMs);
  m_iCurrent = current;
  update();
}

void CTripTimeline::SetMarks(const IncidentMarkSet& marks) {
  m_marks = marks;
  if (accessibleDescription() != marks.strDescription)
    setAccessibleDescription(marks.strDescription);
  update();
}

void CTripTimeline::SetPosition(int64_t tripMs) {
  if (tripMs == m_llPositionMs) return;
  const int before = m_llPositionMs < 0 ? -1 : TimelineX(width(), m_llPositionMs, m_llLengthMs);
  const int after = tripMs < 0 ? -1 : TimelineX(width(), tripMs, m_llLengthMs);
  m_llPositionMs = tripMs;
  if (before != after && !m_bDragging) update();
}

std::vector<int> CTripTimeline::MarkXs() const {
  std::vector<int> xs;
  for (const IncidentMark& m : m_marks.marks)
    xs.push_back(m.dblMs < 0 || m.dblMs > m_llLengthMs
                     ? -1
                     : TimelineX(width(), static_cast<int64_t>(m.dblMs), m_llLengthMs));
  return xs;
}

std::vector<int> CTripTimeline::BoundaryXs() const {
  std::vector<int> xs;
  for (size_t i = 1; i < m_segments.size(); ++i)
    xs.push_back(TimelineX(width(), m_segments[i].llStartMs, m_llLengthMs));
  return xs;
}

QString CTripTimeline::ToolTipAt(int x) const {
  if (m_llLengthMs <= 0) return QString();
  const int mark = IncidentMarkNear(MarkXs(), x, 4);
  if (mark >= 0 && !m_marks.marks[mark].strToolTip.isEmpty()) return m_marks.marks[mark].strToolTip;
  const int64_t ms = TimelineMsAtX(width(), x, m_llLengthMs);
  QString text;
  for (const TripTimelineSegment& s : m_segments)
    if (ms >= s.llStartMs && ms <= s.llStartMs + s.llLengthMs) {
      text = s.strName + QStringLiteral(" \u00B7 ") +
             QString::fromStdString(SpanText(ms - s.llStartMs));
      break;
    }
  if (!m_strHint.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + m_strHint;
  return text;
}

bool CTripTimeline::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QString text = ToolTipAt(help->pos().x());
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), text, this);
  }
  return true;
}

void CTripTimeline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  painter.fillRect(rect(), Qt::black);
  if (m_llLengthMs <= 0) return;
  // The recordings as blocks of two greys, the playing one lighter.
  for (size_t i = 0; i < m_segments.size(); ++i) {
    const int x0 = TimelineX(w, m_segments[i].llStartMs, m_llLengthMs);
    const int x1 = TimelineX(w, m_segments[i].llStartMs + m_segments[i].llLengthMs, m_llLengthMs);
    const QColor fill = static_cast<int>(i) == m_iCurrent ? QColor(70, 90, 110)
                        : i % 2                           ? QColor(38, 38, 38)
                                                          : QColor(52, 52, 52);
    painter.fillRect(QRect(x0, 3, std::max(1, x1 - x0 + 1), h - 6), fill);
  }
  // Where playback has been: a green band along the bottom up to the cursor.
  const int64_t shown = m_bDragging ? m_llDragMs : m_llPositionMs;
  const int cursor = shown < 0 ? -1 : TimelineX(w, shown, m_llLengthMs);
  if (cursor >= 0) painter.fillRect(QRect(0, h - 5, cursor + 1, 2), QColor(100, 250, 100));
  // Each recording's start after the first.
  painter.setPen(QColor(190, 190, 190));
  for (int x : BoundaryXs()) painter.drawLine(x, 1, x, h - 2);
  const std::vector<int> xs = MarkXs();
  for (size_t i : IncidentPaintOrder(m_marks.marks)) {
    if (xs[i] < 0) continue;
    painter.fillRect(QRect(xs[i] - 1, 1, 3, h - 2), IncidentKindColour(m_marks.marks[i].kind));
  }
  if (cursor >= 0) {
    painter.fillRect(QRect(cursor - 1, 0, 3, h),
                     m_bDragging ? QColor(240, 0, 180) : QColor(100, 250, 100));
  }
}

void CTripTimeline::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_llLengthMs <= 0) {
    QWidget::mousePressEvent(event);
    return;
  }
  m_bDragging = true;
  m_llDragMs = TimelineMsAtX(width(), event->position().toPoint().x(), m_llLengthMs);
  update();
}

void CTripTimeline::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bDragging) return;
  const int64_t ms = TimelineMsAtX(width(), event->position().toPoint().x(), m_llLengthMs);
  if (TimelineX(width(), ms, m_llLengthMs) != TimelineX(width(), m_llDragMs, m_llLengthMs)) {
    m_llDragMs = ms;
    update();
  }
}

void CTripTimeline::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_bDragging || event->button() != Qt::LeftButton) return;
  m_bDragging = false;
  // The place is asked for once, where the press or the drag ends: each ask may open another
  // recording, and one being opened takes no other ask.
  const int64_t ms = TimelineMsAtX(width(), event->position().toPoint().x(), m_llLengthMs);
  m_llPositionMs = ms;
  update();
  emit SeekRequested(ms);
}
