// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/videostatic.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/channelview.h"
#include "widgets/customevents.h"
#include "widgets/glowtext.h"

namespace {

const QColor kBackground(5, 5, 5);

void KeepLeftButton(QMouseEvent* event) {
  const bool left = event->button() == Qt::LeftButton || (event->buttons() & Qt::LeftButton);
  event->setAccepted(left);
}

}  // namespace

void SendToggleFullWindow(QWidget* from) {
  if (QWidget* target = from ? from->window() : nullptr) {
    CTarvikEvent event(WM_TOGGLE_FULL_WINDOW, 0);
    QCoreApplication::sendEvent(target, &event);
  }
}

CVideoStatic::CVideoStatic(QWidget* parent) : QWidget(parent) {
  // The engine draws into this window's X11 id; Qt must not paint over its picture between
  // frames, so the widget is a real native window and paints only its own dark fill.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setAccessibleName(QStringLiteral("Video"));
  m_pChannels = new CChannelView(this);
  // The count of a running scan shows where the picture will be.
  m_pChannels->Front()->SetOverlay([this](QPainter& painter) {
    if (m_bShowCount)
      DrawGlowText(painter, QString::number(m_nCount), QPointF(10, 10), 72, GlowTextStyle::Count());
  });
}

quintptr CVideoStatic::GetNativeWindow() {
  winId();  // the host's own native window first: the channels' windows are its children
  return m_pChannels->FrontWindow();
}

void CVideoStatic::SetShowCount(bool show) {
  m_bShowCount = show;
  m_pChannels->Front()->repaint();
  m_countPainted.start();
}

void CVideoStatic::SetCount(int count) {
  m_nCount = count;
  if (!isVisible() || (m_countPainted.isValid() && m_countPainted.elapsed() < kCountPaintMs))
    return;
  m_pChannels->Front()->repaint();
  m_countPainted.start();
}

void CVideoStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
}

// Left presses end here; the right button goes on to the window (its context menu).
void CVideoStatic::mousePressEvent(QMouseEvent* event) { KeepLeftButton(event); }
void CVideoStatic::mouseMoveEvent(QMouseEvent* event) { KeepLeftButton(event); }
void CVideoStatic::mouseReleaseEvent(QMouseEvent* event) { KeepLeftButton(event); }

void CVideoStatic::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    SendToggleFullWindow(this);
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

CVideoStaticBg::CVideoStaticBg(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
}

void CVideoStaticBg::SetEdge(bool edge) {
  m_bEdge = edge;
  update();
}

// The area itself stays see-through so the window's dark fill shows; only the sunken edge is
// drawn.
void CVideoStaticBg::paintEvent(QPaintEvent*) {
  if (!m_bEdge) return;
  QPainter painter(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  painter.setPen(QColor(40, 40, 40));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(QColor(70, 70, 70));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

void CVideoStaticBg::mousePressEvent(QMouseEvent* event) { KeepLeftButton(event); }
void CVideoStaticBg::mouseMoveEvent(QMouseEvent* event) { KeepLeftButton(event); }
void CVideoStaticBg::mouseReleaseEvent(QMouseEvent* event) { KeepLeftButton(event); }

void CVideoStaticBg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    SendToggleFullWindow(this);
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}
