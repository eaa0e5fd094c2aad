// SPDX-License-Identifier: GPL-3.0-or-later
// CWindowTitle: the glowing title in the main window's title band. The instruments beside it
// repaint many times a second, so the title is drawn once into a picture and only copied where
// it is uncovered.
#pragma once

#include <QPixmap>
#include <QString>

class QPainter;

class CWindowTitle {
 public:
  static constexpr int kFontSize = 24;
  static constexpr int kLeft = 50;  // right of the logo
  static constexpr int kTop = 4;
  static constexpr int kBandHeight = 48;

  void SetText(const QString& text) { m_strText = text; }
  const QString& Text() const { return m_strText; }
  // Paints the title; a long one is drawn smaller so that it ends before right (the first
  // instrument's left edge).
  void Paint(QPainter& painter, qreal devicePixelRatio, int right);

 private:
  QString m_strText;
  QPixmap m_cache;
  QString m_cacheText;
};
