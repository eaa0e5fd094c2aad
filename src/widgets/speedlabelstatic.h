// SPDX-License-Identifier: GPL-3.0-or-later
// The speed read-out: the current fix's ground speed in km/h or MPH as glowing digits; a click
// switches the unit for this run of the program.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "core/library/libraryviews.h"

class QPainter;

class CSpeedLabelStatic : public QWidget, public ISpeedLabelStatic {
  Q_OBJECT
 public:
  static constexpr QRgb kBackground = 0xFF050505;

  explicit CSpeedLabelStatic(QWidget* parent = nullptr);

  int SetSpeed(int kmh, bool valid) override;
  void UpdateText();

  QString GetSpeedText() const { return m_strSpeed; }
  QString GetUnitText() const { return m_strUnit; }
  bool IsKmh() const { return m_bKmh; }
  bool IsValid() const { return m_bValid; }
  // What a reader of the screen sees: speed and unit, empty while the speed is not valid.
  QString GetShownText() const;

 signals:
  // A click switched the unit.
  void UnitChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void ToggleUnit();
  void PaintLook(QPainter& painter) const;

  QString m_strSpeed;
  QString m_strUnit;
  bool m_bKmh = true;
  bool m_bValid = true;
  int m_nSpeed = 0;
  // The look on screen for one shown text, size and scale: the glow is costly to stroke and
  // the playback clock repaints far more often than the speed changes.
  QPixmap m_cache;
  QString m_strCacheText;
};
