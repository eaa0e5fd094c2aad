// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/myslidercontrol.h"

#include <QPainter>

#include "widgets/customevents.h"

CMySliderControl::CMySliderControl(QWidget* parent)
    : COwnerDrawSlider(WM_VOLUME_SLIDER, QColor(255, 0, 0), QColor(170, 0, 0), parent) {}

void CMySliderControl::DrawChannel(QPainter& painter) {
  // The groove the thumb runs in, 2 px taller above and below than the plain track.
  const QRect channel = ChannelRect();
  const int centre = height() / 2;
  const QRect groove(channel.left(), centre - 2 - 2, channel.width(), 4 + 4);
  painter.setPen(QColor(40, 40, 40));
  painter.drawLine(groove.topLeft(), groove.topRight());
  painter.drawLine(groove.topLeft(), groove.bottomLeft());
  painter.setPen(QColor(150, 150, 150));
  painter.drawLine(groove.bottomLeft(), groove.bottomRight());
  painter.drawLine(groove.topRight(), groove.bottomRight());
  painter.fillRect(groove.adjusted(1, 1, -1, -1), QColor(18, 18, 18));
  // The part up to the thumb in the thumb's colour, so the level reads at a glance.
  const int thumbCentre = ThumbRect().center().x();
  if (thumbCentre > groove.left() + 1) {
    QColor level = m_crThumb;
    level.setAlpha(150);
    painter.fillRect(QRect(QPoint(groove.left() + 1, groove.top() + 2),
                           QPoint(thumbCentre, groove.bottom() - 2)),
                     level);
  }
}
