// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ownerdrawslider.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/customevents.h"

namespace {
// Distance of the channel's ends from the control's sides: the thumb's centre never comes
// closer to a side than this, so the whole thumb stays visible.
constexpr int kChannelInset = 8;
}  // namespace

COwnerDrawSlider::COwnerDrawSlider(int eventType, QColor thumb, QColor thumbPressed,
                                   QWidget* parent)
    : QSlider(Qt::Horizontal, parent),
      m_nEventType(eventType),
      m_crThumb(thumb),
      m_crThumbPressed(thumbPressed) {
  // Keys would move the thumb without telling the parent; the mouse is the only way in.
  setFocusPolicy(Qt::NoFocus);
}

QRect COwnerDrawSlider::ChannelRect() const {
  return QRect(QPoint(kChannelInset, 0), QPoint(width() - kChannelInset, height() - 1));
}

QRect COwnerDrawSlider::ThumbRect() const {
  const QRect channel = ChannelRect();
  const int diameter = std::clamp(height() - 6, 6, 14);
  const int span = maximum() - minimum();
  const int channelWidth = channel.right() - channel.left();
  int centre = channel.left();
  if (span > 0 && channelWidth > 0) {
    centre += static_cast<int>(static_cast<long long>(value() - minimum()) * channelWidth / span);
  }
  return QRect(centre - diameter / 2, (height() - diameter) / 2, diameter, diameter);
}

int COwnerDrawSlider::PosFromX(int x) const {
  const QRect channel = ChannelRect();
  const int channelWidth = channel.right() - channel.left();
  if (channelWidth <= 0) return value();
  return static_cast<int>(static_cast<long long>(maximum() - minimum()) * (x - channel.left()) /
                          channelWidth);
}

void COwnerDrawSlider::JumpTo(int x) { setValue(PosFromX(x)); }

void COwnerDrawSlider::NotifyParent() {
  if (QWidget* parent = parentWidget()) {
    CTarvikEvent event(m_nEventType, 0, 0);
    QCoreApplication::sendEvent(parent, &event);
  }
}

void COwnerDrawSlider::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // A control too narrow for a channel has no position to jump to.
  if (ChannelRect().right() - ChannelRect().left() <= 0) return;
  m_bDragging = true;
  JumpTo(event->position().toPoint().x());
  update();
}

void COwnerDrawSlider::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!m_bDragging) return;
  JumpTo(event->position().toPoint().x());
  NotifyParent();
}

void COwnerDrawSlider::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!m_bDragging || event->button() != Qt::LeftButton) return;
  m_bDragging = false;
  if (JumpsOnRelease()) JumpTo(event->position().toPoint().x());
  update();
  NotifyParent();
}

void COwnerDrawSlider::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double-click is a press like any other.
  mousePressEvent(event);
}

void COwnerDrawSlider::DrawThumb(QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF thumb = QRectF(ThumbRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor colour = ThumbColour();
  painter.setPen(QPen(colour.darker(160), 1));
  painter.setBrush(colour);
  painter.drawEllipse(thumb);
  // A soft highlight keeps the flat disc from looking like a hole.
  QRadialGradient shine(thumb.center() - QPointF(thumb.width() / 5, thumb.height() / 5),
                        thumb.width() / 2);
  shine.setColorAt(0, QColor(255, 255, 255, 110));
  shine.setColorAt(1, QColor(255, 255, 255, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shine);
  painter.drawEllipse(thumb);
  painter.restore();
}

void COwnerDrawSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawChannel(painter);
  DrawThumb(painter);
}
