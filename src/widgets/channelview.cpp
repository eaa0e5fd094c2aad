// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/channelview.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/videostatic.h"

namespace {

const QColor kBackground(5, 5, 5);
const QColor kCaptionText(200, 204, 210);
const QColor kSmallEdge(90, 90, 90);

bool LeftButton(const QMouseEvent* event) {
  return event->button() == Qt::LeftButton || (event->buttons() & Qt::LeftButton);
}

}  // namespace

ChannelArrangement NextArrangement(ChannelArrangement arrangement) {
  return static_cast<ChannelArrangement>((static_cast<int>(arrangement) + 1) %
                                         kChannelArrangementCount);
}

ChannelRects ArrangeChannels(const QSize& host, ChannelArrangement arrangement, bool swapped,
                             ChannelCorner corner, const QSize& smallPicture) {
  const QRect whole(QPoint(0, 0), host);
  ChannelRects rects;
  switch (arrangement) {
    case ChannelArrangement::FrontOnly:
      rects.front = whole;
      break;
    case ChannelArrangement::OtherOnly:
      rects.other = whole;
      break;
    case ChannelArrangement::SideBySide: {
      const int half = host.width() / 2;
      rects.front = QRect(0, 0, half, host.height());
      rects.other = QRect(half, 0, host.width() - half, host.height());
      break;
    }
    case ChannelArrangement::Corner: {
      const bool known = smallPicture.width() > 0 && smallPicture.height() > 0;
      const int width = std::max(1, host.width() / 4);
      const int height =
          std::clamp(known ? width * smallPicture.height() / smallPicture.width() : width * 9 / 16,
                     1, std::max(1, host.height() - 2 * kCornerMarginPx));
      const bool right = corner == ChannelCorner::TopRight || corner == ChannelCorner::BottomRight;
      const bool bottom =
          corner == ChannelCorner::BottomLeft || corner == ChannelCorner::BottomRight;
      const int x = right ? host.width() - kCornerMarginPx - width : kCornerMarginPx;
      const int y = bottom ? host.height() - kCornerMarginPx - height : kCornerMarginPx;
      const QRect small(x, y, width, height);
      rects.front = swapped ? small : whole;
      rects.other = swapped ? whole : small;
      rects.frontOnTop = swapped;
      break;
    }
  }
  return rects;
}

ChannelCorner NearestCorner(const QSize& host, const QPoint& point) {
  const bool right = point.x() * 2 >= host.width();
  const bool bottom = point.y() * 2 >= host.height();
  if (bottom) return right ? ChannelCorner::BottomRight : ChannelCorner::BottomLeft;
  return right ? ChannelCorner::TopRight : ChannelCorner::TopLeft;
}

// ---- CChannelSurface ----

CChannelSurface::CChannelSurface(CChannelView& view, QWidget* host) : QWidget(host), m_view(view) {
  // The engine draws into this window; Qt paints only the dark fill (and the caption) under it.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

void CChannelSurface::SetCaption(const QString& name, const QString& note) {
  if (name == m_name && note == m_note) return;
  m_name = name;
  m_note = note;
  update();
}

void CChannelSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  if (m_overlay) m_overlay(painter);
  if (!m_note.isEmpty()) {
    QFont font = painter.font();
    font.setPixelSize(std::clamp(height() / 10, 10, 28));
    painter.setFont(font);
    painter.setPen(kCaptionText);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                     m_name + QLatin1Char('\n') + m_note);
  }
  if (m_view.IsSmall(*this)) {
    painter.setPen(kSmallEdge);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// Left presses end here (a drag on the picture never moves the window); the right button goes
// on to the window's context menu.
void CChannelSurface::mousePressEvent(QMouseEvent* event) {
  event->setAccepted(LeftButton(event));
  if (event->button() == Qt::LeftButton) m_view.OnPress(*this, event->globalPosition().toPoint());
}

void CChannelSurface::mouseMoveEvent(QMouseEvent* event) {
  event->setAccepted(LeftButton(event));
  if (event->buttons() & Qt::LeftButton) m_view.OnMove(*this, event->globalPosition().toPoint());
}

void CChannelSurface::mouseReleaseEvent(QMouseEvent* event) {
  event->setAccepted(LeftButton(event));
  if (event->button() == Qt::LeftButton) m_view.OnRelease(*this, event->globalPosition().toPoint());
}

void CChannelSurface::mouseDoubleClickEvent(QMouseEvent* event) {
  // On the small picture each click swaps; elsewhere a double-click is full-window mode's.
  if (event->button() == Qt::LeftButton && m_view.IsSmall(*this)) {
    m_view.OnPress(*this, event->globalPosition().toPoint());
    return;
  }
  if (event->button() == Qt::LeftButton) {
    SendToggleFullWindow(this);
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

// ---- CChannelView ----

CChannelView::CChannelView(QWidget* host)
    : QObject(host),
      m_host(host),
      m_front(new CChannelSurface(*this, host)),
      m_other(new CChannelSurface(*this, host)) {
  m_front->setObjectName(QStringLiteral("frontPicture"));
  m_other->setObjectName(QStringLiteral("otherPicture"));
  host->installEventFilter(this);
  Relayout();
}

quintptr CChannelView::FrontWindow() { return static_cast<quintptr>(m_front->winId()); }

quintptr CChannelView::OtherWindow() { return static_cast<quintptr>(m_other->winId()); }

void CChannelView::SetArrangement(ChannelArrangement arrangement) {
  if (arrangement == m_arrangement) return;
  m_arrangement = arrangement;
  Rearrange();
}

int CChannelView::PicturesAcross() const {
  return HasOtherChannel() && m_arrangement == ChannelArrangement::SideBySide ? 2 : 1;
}

void CChannelView::Rearrange() {
  Relayout();
  if (PicturesAcross() == m_nAcross) return;
  m_nAcross = PicturesAcross();
  if (onPicturesAcrossChanged) onPicturesAcrossChanged();
}

void CChannelView::Cycle() {
  SetArrangement(NextArrangement(m_arrangement));
  Changed();
}

void CChannelView::SetSwapped(bool swapped) {
  if (swapped == m_bSwapped) return;
  m_bSwapped = swapped;
  Relayout();
}

void CChannelView::SetCorner(ChannelCorner corner) {
  m_corner = corner;
  Relayout();
}

void CChannelView::SetOtherChannel(const QString& name, bool hasPicture, const QSize& picture) {
  const bool relayout = m_otherName.isEmpty() != name.isEmpty() || picture != m_otherPicture;
  m_otherName = name;
  m_bOtherHasPicture = hasPicture;
  m_otherPicture = picture;
  ShowCaption();
  if (relayout) Rearrange();
}

void CChannelView::ClearOtherChannel() { SetOtherChannel(QString(), false, QSize()); }

void CChannelView::SetNoPictureText(const QString& text) {
  m_noPicture = text;
  ShowCaption();
}

void CChannelView::ShowCaption() {
  m_other->SetCaption(m_otherName, m_bOtherHasPicture ? QString() : m_noPicture);
  m_other->setAccessibleName(m_bOtherHasPicture ? m_otherName
                                                : m_otherName + QLatin1Char(' ') + m_noPicture);
}

bool CChannelView::IsOtherShown() const {
  return HasOtherChannel() && m_bOtherHasPicture && m_arrangement != ChannelArrangement::FrontOnly;
}

ShownLarge CChannelView::Large() const {
  if (!HasOtherChannel()) return ShownLarge::Front;
  switch (m_arrangement) {
    case ChannelArrangement::FrontOnly:
      return ShownLarge::Front;
    case ChannelArrangement::Corner:
      return m_bSwapped ? ShownLarge::Other : ShownLarge::Front;
    case ChannelArrangement::SideBySide:
      return ShownLarge::Both;
    case ChannelArrangement::OtherOnly:
      return ShownLarge::Other;
  }
  return ShownLarge::Front;
}

bool CChannelView::IsSmall(const CChannelSurface& surface) const {
  if (!HasOtherChannel() || m_arrangement != ChannelArrangement::Corner) return false;
  return &surface == (m_bSwapped ? m_front : m_other);
}

void CChannelView::Relayout() {
  // A recording of one camera shows its picture alone.
  const ChannelArrangement arrangement =
      HasOtherChannel() ? m_arrangement : ChannelArrangement::FrontOnly;
  const QSize smallPicture = m_bSwapped ? m_host->size() : m_otherPicture;
  const ChannelRects rects =
      ArrangeChannels(m_host->size(), arrangement, m_bSwapped, m_corner, smallPicture);
  m_bDragging = false;
  m_bPressed = false;
  const auto place = [](CChannelSurface* surface, const QRect& r) {
    if (r.isEmpty()) {
      surface->hide();
      return;
    }
    surface->setGeometry(r);
    surface->show();
    surface->update();
  };
  place(m_front, rects.front);
  place(m_other, rects.other);
  (rects.frontOnTop ? m_front : m_other)->raise();
}

void CChannelView::Changed() {
  if (onChanged) onChanged();
}

bool CChannelView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_host && event->type() == QEvent::Resize) Relayout();
  return QObject::eventFilter(watched, event);
}

void CChannelView::OnPress(CChannelSurface& surface, const QPoint& global) {
  if (!IsSmall(surface)) return;
  m_bPressed = true;
  m_bDragging = false;
  m_pressGlobal = global;
  m_pressTopLeft = surface.pos();
}

void CChannelView::OnMove(CChannelSurface& surface, const QPoint& global) {
  if (!m_bPressed || !IsSmall(surface)) return;
  const QPoint delta = global - m_pressGlobal;
  if (!m_bDragging && delta.manhattanLength() < QApplication::startDragDistance()) return;
  m_bDragging = true;
  // The picture follows the pointer, inside the host.
  const QPoint maxTopLeft(m_host->width() - surface.width(), m_host->height() - surface.height());
  const QPoint to(std::clamp(m_pressTopLeft.x() + delta.x(), 0, std::max(0, maxTopLeft.x())),
                  std::clamp(m_pressTopLeft.y() + delta.y(), 0, std::max(0, maxTopLeft.y())));
  surface.move(to);
}

void CChannelView::OnRelease(CChannelSurface& surface, const QPoint&) {
  if (!m_bPressed || !IsSmall(surface)) return;
  const bool dragged = m_bDragging;
  m_bPressed = false;
  m_bDragging = false;
  if (dragged) {
    SetCorner(NearestCorner(m_host->size(), surface.geometry().center()));
  } else {
    SetSwapped(!m_bSwapped);
  }
  Changed();
}
