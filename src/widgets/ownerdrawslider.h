// SPDX-License-Identifier: GPL-3.0-or-later
// What the seek and the volume slider share: a press jumps the thumb to the mouse, a drag moves
// it, and the parent hears of each move through a custom event; the channel and the round
// thumb are drawn here.
#pragma once

#include <QColor>
#include <QRect>
#include <QSlider>

class COwnerDrawSlider : public QSlider {
  Q_OBJECT
 public:
  COwnerDrawSlider(int eventType, QColor thumb, QColor thumbPressed, QWidget* parent);

  // The part of the control the thumb's centre travels along.
  QRect ChannelRect() const;
  QRect ThumbRect() const;
  // (max - min) * (x - channel left) / channel width, truncated toward zero, not limited; the
  // current value when the channel has no width.
  int PosFromX(int x) const;
  bool IsDragging() const { return m_bDragging; }
  QColor ThumbColour() const { return m_bDragging ? m_crThumbPressed : m_crThumb; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  void JumpTo(int x);
  void NotifyParent();
  void DrawThumb(QPainter& painter);
  virtual void DrawChannel(QPainter& painter) = 0;
  // Whether the release moves the thumb to the release point before the parent is told.
  virtual bool JumpsOnRelease() const = 0;

  int m_nEventType;
  bool m_bDragging = false;
  QColor m_crThumb;
  QColor m_crThumbPressed;
};
