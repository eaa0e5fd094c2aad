// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/timereadout.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kBasePixelSize = 14;
constexpr int kMinPixelSize = 8;
constexpr int kReadablePixelSize = 12;

QFont ReadoutFont(int pixelSize) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace

CTimeReadout::CTimeReadout(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CTimeReadout::SetTexts(const QString& position, const QString& clock) {
  if (position == m_strPosition && clock == m_strClock) return;
  m_strPosition = position;
  m_strClock = clock;
  ++m_nTextChanges;
  const QString name = clock.isEmpty()
                           ? position
                           : (position.isEmpty() ? clock : position + QLatin1Char('\n') + clock);
  setAccessibleName(name);
  update();
}

int CTimeReadout::FittingPixelSize(const QStringList& lines, int width, int base) {
  for (int size = base; size > kMinPixelSize; --size) {
    const QFontMetrics metrics(ReadoutFont(size));
    bool fits = true;
    for (const QString& line : lines) fits = fits && metrics.horizontalAdvance(line) <= width;
    if (fits) return size;
  }
  return kMinPixelSize;
}

QStringList CTimeReadout::LinesFor(const QString& position, const QString& clock, int width,
                                   int height, int* pixelSize) {
  QStringList lines;
  if (!position.isEmpty()) lines << position;
  if (!clock.isEmpty()) lines << clock;
  const int base = std::min(
      kBasePixelSize,
      std::max(kMinPixelSize, height * 3 / 4 / std::max<int>(1, static_cast<int>(lines.size()))));
  int size = FittingPixelSize(lines, width, base);
  const QString separator = QStringLiteral(" \u00B7 ");
  if (size < kReadablePixelSize && position.contains(separator)) {
    QStringList split = position.split(separator);
    if (!clock.isEmpty()) split << clock;
    const int splitBase = std::min(kBasePixelSize, height * 3 / 4 / static_cast<int>(split.size()));
    const int splitSize = FittingPixelSize(split, width, splitBase);
    if (splitSize > size) {
      lines = split;
      size = splitSize;
    }
  }
  if (pixelSize) *pixelSize = size;
  return lines;
}

void CTimeReadout::paintEvent(QPaintEvent*) {
  if (m_strPosition.isEmpty() && m_strClock.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  int size = kBasePixelSize;
  const QStringList lines = LinesFor(m_strPosition, m_strClock, width(), height(), &size);
  const QFont font = ReadoutFont(size);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int line =
      std::min(metrics.height(), height() / std::max<int>(1, static_cast<int>(lines.size())));
  const int top = std::max(0, (height() - static_cast<int>(lines.size()) * line) / 2);
  for (int i = 0; i < lines.size(); ++i) {
    // The speed read-out's warm orange for the times, a quieter grey for the clock.
    const bool isClock = !m_strClock.isEmpty() && i == lines.size() - 1;
    painter.setPen(isClock ? QColor(200, 200, 200) : QColor(255, 170, 60));
    painter.drawText(QRect(0, top + i * line, width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(lines[i], Qt::ElideRight, width()));
  }
}
