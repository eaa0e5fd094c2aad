// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/glowtext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

namespace {

// y0 and y1 are in the painter's coordinates, not relative to the text, so moving the text
// vertically changes which colours it gets. A ramp from 10 to 40 repeats every 30 units.
QLinearGradient Ramp(qreal y0, qreal y1, const QColor& from, const QColor& to) {
  QLinearGradient gradient(0, y0, 0, y1);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  // Beyond its end points the ramp starts over, so a glyph taller than the ramp shows its bands
  // again rather than one flat colour.
  gradient.setSpread(QGradient::RepeatSpread);
  return gradient;
}

}  // namespace

GlowTextStyle GlowTextStyle::Speed() {
  return {QStringLiteral("Arial"),
          QColor(215, 215, 215, 155),
          QColor(160, 80, 2, 80),
          0,
          90,
          QColor(190, 220, 24, 200),
          QColor(195, 120, 0, 255),
          10,
          40,
          QColor(255, 188, 0, 255),
          QColor(255, 1, 1, 150)};
}

GlowTextStyle GlowTextStyle::Title() {
  return {QStringLiteral("Arial Black"),
          QColor(215, 215, 215, 155),
          QColor(0, 2, 2, 62),
          0,
          90,
          QColor(0, 0, 240, 200),
          QColor(30, 120, 195, 255),
          10,
          60,
          QColor(255, 255, 255, 255),
          QColor(1, 1, 1, 15)};
}

GlowTextStyle GlowTextStyle::Count() {
  return {QStringLiteral("Arial"),
          QColor(215, 215, 215, 155),
          QColor(10, 150, 220, 80),
          0,
          90,
          QColor(20, 120, 240, 200),
          QColor(20, 120, 240, 255),
          10,
          120,
          QColor(80, 188, 250, 255),
          QColor(80, 80, 155, 150)};
}

void DrawGlowText(QPainter& painter, const QString& text, QPointF origin, qreal size,
                  const GlowTextStyle& style, int maxChars) {
  // Written as a negation so that a NaN size is rejected too.
  if (text.isEmpty() || !(size > 0)) return;
  QFont font(style.family);
  font.setPixelSize(qMax(1, qRound(size)));
  font.setStyleStrategy(QFont::PreferAntialias);
  const QFontMetricsF metrics(font);
  QPainterPath path;
  // addText places the baseline, so adding the ascent makes origin the top of the text line.
  path.addText(origin + QPointF(0, metrics.ascent()), font, text.left(maxChars));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.strokePath(path, QPen(style.outline, 3));
  // Translucent strokes pile up near the contour: with alpha 80, eight layers reach about 95%
  // opacity there, while only the widest stroke reaches 4 units out.
  for (int width = 1; width <= 8; ++width) {
    painter.strokePath(path, QPen(style.glow, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  painter.fillPath(path, Ramp(style.fill1Y0, style.fill1Y1, style.fill1From, style.fill1To));
  painter.fillPath(path, Ramp(style.fill2Y0, style.fill2Y1, style.fill2From, style.fill2To));
  painter.restore();
}

namespace {
constexpr qreal kGlowReach = 4;  // half the widest glow pen, on each side of the outline
}  // namespace

qreal GlowTextWidth(const QString& text, qreal size, const GlowTextStyle& style, int maxChars) {
  if (text.isEmpty() || !(size > 0)) return 0;
  QFont font(style.family);
  font.setPixelSize(qMax(1, qRound(size)));
  font.setStyleStrategy(QFont::PreferAntialias);
  QPainterPath path;
  path.addText(QPointF(0, 0), font, text.left(maxChars));
  return path.boundingRect().right() + 2 * kGlowReach;
}

int FitGlowTextSize(const QString& text, int size, qreal maxWidth, const GlowTextStyle& style) {
  while (size > 1 && GlowTextWidth(text, size, style) > maxWidth) --size;
  return qMax(1, size);
}
