// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/imagelooks.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds before limiting, so results past either end stay in the byte range instead of wrapping.
int Channel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

template <typename PixelFn>
QImage Transform(const QImage& source, PixelFn fn) {
  if (source.isNull()) return QImage();
  // The weights apply to the colour itself, not to colour already multiplied by alpha.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = fn(line[x]);
  }
  // The conversion back also multiplies by alpha again where the source's format requires it.
  QImage result = image.convertToFormat(source.format());
  result.setDevicePixelRatio(source.devicePixelRatio());
  return result;
}

}  // namespace

QRgb GreyPixel(QRgb c) {
  const int v = Channel(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c));
  return qRgba(v, v, v, qAlpha(c));
}

QRgb HotPixel(QRgb c) {
  // The offset lifts black to 13, and 100 becomes 117.75, so 118; values from 232 up reach 255.
  auto hot = [](int v) { return Channel(1.05 * v + 0.05 * 255); };
  return qRgba(hot(qRed(c)), hot(qGreen(c)), hot(qBlue(c)), qAlpha(c));
}

QImage GreyImage(const QImage& image) { return Transform(image, GreyPixel); }
QImage HotImage(const QImage& image) { return Transform(image, HotPixel); }
