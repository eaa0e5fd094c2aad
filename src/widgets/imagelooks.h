// SPDX-License-Identifier: GPL-3.0-or-later
// The grey and hot looks of a picture as per-pixel functions on unpremultiplied colour, so
// that half-transparent edges keep their alpha and only their colour changes.
#pragma once

#include <QImage>
#include <QRgb>

// Each of red, green and blue becomes 0.3 R + 0.59 G + 0.11 B; alpha is kept.
QRgb GreyPixel(QRgb unpremultiplied);
// Each of red, green and blue becomes 1.05 v + 0.05 (on the 0..1 scale), limited to 1.
QRgb HotPixel(QRgb unpremultiplied);

// The whole image through GreyPixel or HotPixel; the result has the source's format and
// device pixel ratio.
QImage GreyImage(const QImage& image);
QImage HotImage(const QImage& image);
