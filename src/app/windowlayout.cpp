// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowlayout.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace {

// Lower bound first, so the upper bound wins when the two conflict.
int ClampUpperWins(int value, int low, int high) { return std::min(std::max(value, low), high); }

constexpr int kTop = 48;         // below the title band
constexpr int kBottomBand = 64;  // the button rows under the panes
constexpr int kGap = 5;

// The panes' share of the height: what is left between the title band and the button rows.
int PaneHeight(int height) { return height - kTop - kBottomBand; }

// Bounded first: a wanted size is clamped to the window anyway, and a huge or broken one must
// not overflow on the way.
int Scaled(double wanted, double scale) {
  const double value = wanted * scale;
  return std::isfinite(value) ? static_cast<int>(std::lround(std::clamp(value, -1e6, 1e6))) : 0;
}

}  // namespace

PaneScale PaneScaleFor(int width, int height) {
  return PaneScale{
      std::max(1.0, static_cast<double>(width) / kMinWindowWidth),
      std::max(1.0, static_cast<double>(PaneHeight(height)) / PaneHeight(kMinWindowHeight))};
}

WindowLayout ComputeWindowLayout(const LayoutInput& in) {
  WindowLayout out;
  const int W = in.width;
  const int H = in.height;

  int x = W - 32;
  out.close = QRect(x, 2, 25, 25);
  x -= 27;
  out.maximize = QRect(x, 2, 25, 25);
  x -= 27;
  out.minimize = QRect(x, 2, 25, 25);
  x -= 27;
  out.about = QRect(x, 2, 25, 25);
  x -= 46;
  out.large = QRect(x, 11, 16, 16);
  x -= 20;
  out.medium = QRect(x, 11, 16, 16);
  x -= 20;
  out.small = QRect(x, 11, 16, 16);

  const int T = kTop;
  const int B = H - kBottomBand;
  const int A = B - T;

  const PaneScale scale = PaneScaleFor(W, H);
  const int w = ClampUpperWins(Scaled(in.mapWidth, scale.x), 20, W - 20);
  const int R = W - kGap;
  const int L = R > w ? R - w : in.currentMapLeft;

  if (in.mapEnabled) {
    const int h = ClampUpperWins(Scaled(in.mapHeight, scale.y), 20, A - 15);
    out.map = Ltrb(L, T, R, T + h);
    out.fileList = Ltrb(L, T + h + kGap, R, T + h + kGap + (A - h - kGap));
    out.mapSplit = Ltrb(L, T, R, B);
  } else {
    out.map = Ltrb(L, 0, R, 0);
    out.fileList = Ltrb(L, T, R, T + A);
    out.mapSplit = in.previousMapSplit;
  }
  out.columnSplit = Ltrb(L - kGap, T, L, B);

  const int g = in.gsensorEnabled ? Scaled(in.chartHeight, scale.y) : 0;
  const int tt = kTripTimelineHeight;
  const int k = ClampUpperWins(Scaled(in.groupListHeight, scale.y), 20, A - 40 - g - tt);
  out.video = Ltrb(kGap, T, L - kGap, T + A - k - g - 35 - tt);
  const int vb = out.video.y() + out.video.height();
  out.seekSlider = Ltrb(kGap, vb, L - kGap, vb + 20);
  out.tripTimeline = Ltrb(kGap, vb + 21, L - kGap, vb + 21 + tt);
  // What lies under the slider moves down by the timeline's row.
  const int sb = vb + tt;
  if (in.gsensorEnabled) {
    out.chart = Ltrb(kGap, sb + 25, L - kGap, sb + 25 + g);
    out.groupList = Ltrb(kGap, sb + 25 + g + kGap, L - kGap, B);
  } else {
    out.groupList = Ltrb(kGap, sb + 25, L - kGap, B);
  }
  out.listSplit = Ltrb(kGap, out.groupList.y() - kGap, L - kGap, out.groupList.y());
  out.statusBoard = Ltrb(kGap, vb - 30, L - kGap, vb);

  const int rowY = H - 44;
  out.open = QRect(8, rowY, 48, 36);
  out.snapshot = QRect(56, rowY, 48, 36);
  out.saveAs = QRect(104, rowY, 48, 36);
  out.del = QRect(152, rowY, 48, 36);
  out.config = QRect(200, rowY, 48, 36);

  x = 268;
  out.slower = QRect(x, H - 48, 40, 40);
  x += 41;
  out.stop = QRect(x, H - 48, 40, 40);
  x += 41;
  out.play = QRect(x, H - 56, 48, 48);
  x += 49;
  out.faster = QRect(x, H - 48, 40, 40);
  x += 41;
  out.mute = QRect(x + 10, H - 40, 12, 24);
  x += 22;
  out.volume = QRect(x + 2, H - 36, 80, 20);

  QRect* const rightRow[] = {&out.autoPlayNext, &out.kml, &out.mapSwitch, &out.gsensorSwitch,
                             &out.unlock};
  for (int j = 5; j >= 1; --j) *rightRow[5 - j] = QRect(W - 25 - 34 * j, H - 40, 32, 32);
  return out;
}

QRect FitVideoRect(const QRect& area, int width, int height) {
  QRect r = area;
  if (width <= 0 || height <= 0) return r;
  const long long rw = r.width();
  const long long rh = r.height();
  // Compares the two aspect ratios by cross-multiplying, in 64 bits and without rounding. A
  // picture of 1920 x 1080 in 800 x 600 gives 1152000 against 864000, so the height shrinks to 450
  // and the top moves down by 75.
  if (rh * width > rw * height) {
    const int newHeight = static_cast<int>(rw * height / width);
    // setTop leaves the bottom edge in place and so changes the height; the offset has to be
    // worked out before setHeight.
    r.setTop(r.top() + (r.height() - newHeight) / 2);
    r.setHeight(newHeight);
  } else if (rh * width < rw * height) {
    const int newWidth = static_cast<int>(rh * width / height);
    r.setLeft(r.left() + (r.width() - newWidth) / 2);
    r.setWidth(newWidth);
  }
  return r;
}

QRect WindowSizeRect(WindowSizeKind kind, const QRect& m) {
  switch (kind) {
    case WindowSizeKind::Small:
      return QRect(m.left() + (m.width() - kMinWindowWidth) / 2,
                   m.top() + (m.height() - kMinWindowHeight) / 2, kMinWindowWidth,
                   kMinWindowHeight);
    case WindowSizeKind::Medium:
      // A monitor of 1920 x 1080 gives 1536 x 864 at 240, 135.
      return QRect(m.left() + m.width() / 8, m.top() + m.height() / 8,
                   std::max(m.width() * 4 / 5, kMinWindowWidth),
                   std::max(m.height() * 4 / 5, kMinWindowHeight));
    case WindowSizeKind::Large:
      break;
  }
  return m;
}

QRegion WindowShape(int width, int height, bool fullWindow) {
  if (fullWindow) return QRegion(0, 0, width, height);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(0, 0, width, height), 5, 5);
  QRegion shape(rounded.toFillPolygon().toPolygon());
  // What is left of the square is the part outside the arc, so pixel 0, 0 goes and 29, 29 stays.
  const QRegion corner = QRegion(0, 0, 30, 30).subtracted(QRegion(0, 0, 60, 60, QRegion::Ellipse));
  return shape.subtracted(corner);
}
