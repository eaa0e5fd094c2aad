#include "videoslider.h"

#include <QPainter>

#include "customevents.h"

CVideoSlider::CVideoSlider(QWidget* parent)
    : COwnerDrawSlider(WM_SEEK_SLIDER, QColor(100, 250, 100), QColor(240, 0, 180), parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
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
}
