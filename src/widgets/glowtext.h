// SPDX-License-Identifier: GPL-3.0-or-later
// Text drawn as a path with an outline, a soft glow and two gradient fills: the speed read-out,
// the window title and the scan count share this routine and differ only by their style.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QString>

struct GlowTextStyle {
  QString family;
  QColor outline;  // width 3
  QColor glow;     // widths 1..8, round joins
  // Two vertical gradient fills; the points are in the painter's coordinates, not relative to
  // the text, so a row of texts shares one colour ramp.
  qreal fill1Y0, fill1Y1;
  QColor fill1From, fill1To;
  qreal fill2Y0, fill2Y1;
  QColor fill2From, fill2To;

  static GlowTextStyle Speed();  // "Arial", amber
  static GlowTextStyle Title();  // "Arial Black", blue
  static GlowTextStyle Count();  // "Arial", light blue
};

// origin is the top-left corner of the text's line box; size is the em size in pixels. At most
// maxChars characters are drawn.
void DrawGlowText(QPainter& painter, const QString& text, QPointF origin, qreal size,
                  const GlowTextStyle& style, int maxChars = 127);

// The width of text drawn by DrawGlowText at this size, its outline and glow included.
qreal GlowTextWidth(const QString& text, qreal size, const GlowTextStyle& style,
                    int maxChars = 127);
// The largest whole size up to size at which text is at most maxWidth wide; 1 at the least.
int FitGlowTextSize(const QString& text, int size, qreal maxWidth, const GlowTextStyle& style);
