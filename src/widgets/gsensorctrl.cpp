// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/gsensorctrl.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "widgets/gsensorchart.h"

using namespace gsensorchart;

namespace {

const char* const kAxisNames[3] = {"X", "Y", "Z"};

QFont ChartFont(int cellHeight) {
  // The sizes are cell heights, as the chart was laid out with; Arial's em is the cell height
  // less its internal leading (1 / 1.149).
  QFont font(QStringLiteral("Arial"));
  // Rounds to whole pixels, so a cell height of 10 gives 9 and 13 gives 11; Qt rejects a pixel
  // size of 0 or less, hence the lower limit.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight / 1.149))));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
  painter.setPen(topLeft);
  painter.drawLine(r.left(), r.top(), r.right(), r.top());
  painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
  // Drawn second, so the two corners shared with the top and left edges take this colour.
  painter.setPen(bottomRight);
  painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

CGSensorCtrl::CGSensorCtrl(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background before a paint, so painting must cover the whole widget;
  // the fill in the static layer does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(40, 40);
  RecomputeTimeBase();
  UpdateAccessibleText();
}

CGSensorCtrl::~CGSensorCtrl() = default;

// Rate, ranges, axis switches and incident marks survive a clear. The total time and window are
// not touched here; they follow at the next RecomputeTimeBase or SetCurrentTime.
void CGSensorCtrl::ClearData() {
  m_samples.clear();
  m_dblCurrentTime = 0;
  UpdateAccessibleText();
  update();
}

bool CGSensorCtrl::AddSamples(const GSensorPoint* samples, size_t count) {
  if (count == 0 || samples == nullptr) return false;
  m_samples.insert(m_samples.end(), samples, samples + count);
  return true;
}

void CGSensorCtrl::UpdateTimeBase() { RecomputeTimeBase(); }

void CGSensorCtrl::SetSampleRate(double samplesPerMs) {
  // Stored unchecked: for a zero, negative or non-finite rate TotalTime gives 0 and SampleIndexAt
  // gives -1, so the chart shows no curves.
  m_dblSamplesPerMs = samplesPerMs;
  RecomputeTimeBase();
}

void CGSensorCtrl::SetRange(double sensorRange, double displayRange) {
  // Zero, NaN and infinity are replaced by 8, which keeps the later scaling by these ranges
  // defined.
  auto usable = [](double range) { return std::isfinite(range) && range != 0 ? range : 8.0; };
  m_dblSensorRange = usable(sensorRange);
  m_dblDisplayRange = usable(displayRange);
}

void CGSensorCtrl::SetPixelsPerMs(double pixelsPerMs) {
  m_dblPixelsPerMs = pixelsPerMs;
  RecomputeTimeBase();
}

// Only stores the mode. The stored window length follows at the next recomputation, while painting
// derives its own length from the mode each time.
void CGSensorCtrl::SetWindowMode(int mode) { m_iWindowMode = mode; }

// The order matters: the total time must be current before it limits the cursor, and the window
// start needs both the limited time and the new window length. This is the one place that moves
// the window start.
void CGSensorCtrl::SetCurrentTime(int ms) {
  RecomputeTimeBase();
  m_dblCurrentTime = std::clamp(static_cast<double>(ms), 0.0, m_dblTotalTime);
  m_dblWindowStart = WindowStart(m_dblCurrentTime, m_dblWindowLength, m_dblTotalTime);
  UpdateAccessibleText();
  update();
}

// Idle hides the curves and dims the legend but keeps the samples, so leaving idle shows them
// again without reloading.
void CGSensorCtrl::SetIdle(bool idle) {
  m_bIdle = idle;
  update();
}

void CGSensorCtrl::Repaint() { update(); }

bool CGSensorCtrl::IsAxisShown(int axis) const {
  return axis >= 0 && axis < 3 && m_bAxisShown[static_cast<size_t>(axis)];
}

void CGSensorCtrl::SetAxisShown(int axis, bool shown) {
  if (axis < 0 || axis >= 3) return;
  m_bAxisShown[static_cast<size_t>(axis)] = shown;
  update();
}

QRect CGSensorCtrl::GetPlotRect() const { return PlotRect(rect()); }

double CGSensorCtrl::GetAxisValue(int axis) const {
  if (axis < 0 || axis >= 3) return 0;
  const long long index = SampleIndexAt(m_dblCurrentTime, m_dblSamplesPerMs, m_samples.size());
  if (index < 0) return 0;
  const GSensorPoint& s = m_samples[static_cast<size_t>(index)];
  return axis == 0 ? s.x : axis == 1 ? s.y : s.z;
}

QString CGSensorCtrl::GetLegendText(int axis) const {
  if (axis < 0 || axis >= 3) return QString();
  return QString::asprintf("%s: %0.4f G", kAxisNames[axis], GetAxisValue(axis));
}

QRect CGSensorCtrl::GetLegendRect(int axis) const {
  return axis >= 0 && axis < 3 ? m_rcLegend[static_cast<size_t>(axis)] : QRect();
}

void CGSensorCtrl::SetIncidentMarks(const IncidentMarkSet& marks) {
  m_marks = marks;
  // Compared first so that an unchanged description is not announced again to assistive
  // technology.
  if (accessibleDescription() != marks.strDescription)
    setAccessibleDescription(marks.strDescription);
  update();
}

bool CGSensorCtrl::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  ShowIncidentMarkToolTip(*this, *static_cast<QHelpEvent*>(event), IncidentMarkXs(), m_marks);
  return true;
}

std::vector<int> CGSensorCtrl::IncidentMarkXs() const {
  const QRect plot = GetPlotRect();
  const int window = ShownWindow(plot.width());
  std::vector<int> xs;
  for (const IncidentMark& m : m_marks.marks)
    xs.push_back(IncidentMarkX(plot.left(), plot.width(), m.dblMs, m_dblWindowStart, window));
  return xs;
}

int CGSensorCtrl::ShownWindow(int plotWidth) const {
  const int window = DrawWindowLength(m_iWindowMode, m_samples.size(), m_dblSamplesPerMs,
                                      m_dblFixedWindowLength, plotWidth, m_dblPixelsPerMs);
  if (m_dblZoomWindow > 0 && m_dblZoomWindow < window)
    return std::max(1, ClampToInt(m_dblZoomWindow));
  return window;
}

void CGSensorCtrl::RecomputeTimeBase() {
  m_dblTotalTime = TotalTime(m_samples.size(), m_dblSamplesPerMs);
  m_dblWindowLength = WindowLength(m_iWindowMode, m_dblTotalTime, m_dblFixedWindowLength,
                                   GetPlotRect().width(), m_dblPixelsPerMs);
  if (m_dblZoomWindow > 0 && m_dblZoomWindow < m_dblWindowLength)
    m_dblWindowLength = m_dblZoomWindow;
}

void CGSensorCtrl::Zoom(int notches) {
  // From the mode's own window, not a zoomed one: the zoom is worked out against it.
  const double chosen = m_dblZoomWindow;
  m_dblZoomWindow = 0;
  RecomputeTimeBase();
  const double modeWindow = std::min<double>(m_dblWindowLength, ShownWindow(GetPlotRect().width()));
  m_dblZoomWindow = ZoomedWindow(chosen, notches, modeWindow);
  RecomputeTimeBase();
  m_dblWindowStart = WindowStart(m_dblCurrentTime, m_dblWindowLength, m_dblTotalTime);
  update();
}

void CGSensorCtrl::wheelEvent(QWheelEvent* event) {
  m_nWheelRest += event->angleDelta().y();
  const int notches = m_nWheelRest / QWheelEvent::DefaultDeltasPerStep;
  m_nWheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
  if (notches != 0) Zoom(notches);
  event->accept();
}

void CGSensorCtrl::UpdateAccessibleText() {
  const QString text = GetLegendText(0) + QStringLiteral(", ") + GetLegendText(1) +
                       QStringLiteral(", ") + GetLegendText(2);
  // Called for every cursor move, so an unchanged text is dropped here.
  if (accessibleName() != text) setAccessibleName(text);
}

void CGSensorCtrl::paintEvent(QPaintEvent*) {
  // Qt composes the widget off-screen and shows it in one block, so playback-rate repaints
  // do not flicker.
  QPainter painter(this);
  PaintChart(painter);
}

void CGSensorCtrl::PaintStaticLayer(QPainter& painter, int window) {
  const QRect client = rect();
  painter.fillRect(client, QColor::fromRgb(kBackground));

  const QRect plot = GetPlotRect();
  const int plotLeft = plot.left();
  const int plotTop = plot.top();
  const int plotWidth = plot.width();
  const int plotHeight = plot.height();
  const int plotBottom = plotTop + plotHeight;
  const int centreY = plotTop + plotHeight / 2;

  painter.setPen(QColor::fromRgb(kCentreLine));
  painter.drawLine(plotLeft, centreY, plotLeft + plotWidth, centreY);
  painter.setPen(QColor::fromRgb(kAxisGrey));
  painter.drawLine(plotLeft, plotTop, plotLeft, plotBottom);

  // Ticks: one per tick interval, longer every fifth and tenth.
  const int tickCount = m_iTickInterval > 0 ? window / m_iTickInterval : 0;
  if (tickCount >= 10 * plotWidth && plotWidth > 0) {
    // Every tenth tick alone then falls on every column: the ticks form solid 6 px bands, and
    // a window of hours must not cost millions of lines.
    painter.setPen(Qt::NoPen);
    for (int y : {plotTop, centreY, plotBottom}) {
      painter.fillRect(QRect(plotLeft, y - kTickTenth, plotWidth, kTickTenth + 1),
                       QColor::fromRgb(kAxisGrey));
    }
  } else if (tickCount > 0) {
    QVector<QLine> ticks;
    ticks.reserve(tickCount * 3);
    for (int i = 0; i < tickCount; ++i) {
      const int x = plotLeft + static_cast<int>(static_cast<long long>(i) * plotWidth / tickCount);
      const int length = i % 10 == 0 ? kTickTenth : i % 10 == 5 ? kTickFifth : kTickOther;
      for (int y : {plotTop, centreY, plotBottom}) ticks.append(QLine(x, y - length, x, y));
    }
    painter.drawLines(ticks);
  }

  // Scale labels.
  painter.setFont(ChartFont(kLabelFontPx));
  painter.setPen(Qt::white);
  const int step = (height() - kPlotMarginTop) / kLabelRows;
  const int labelHeight = painter.fontMetrics().height();
  const QString labels[3] = {QString::asprintf(" %1.0fG", m_dblDisplayRange),
                             QString::asprintf(" %0.0fG", 0.0),
                             QString::asprintf("-%1.0fG", m_dblDisplayRange)};
  for (int i = 0; i < 3; ++i) {
    const int y = kPlotMarginTop + (2 * i + 1) * step - kLabelRaise;
    painter.drawText(QRect(kLabelLeft, y, 200, labelHeight), Qt::AlignLeft | Qt::AlignTop,
                     labels[i]);
  }
}

void CGSensorCtrl::PaintChart(QPainter& painter) {
  const QRect plot = GetPlotRect();
  const int plotLeft = plot.left();
  const int plotTop = plot.top();
  const int plotWidth = plot.width();
  const int plotHeight = plot.height();
  const int plotBottom = plotTop + plotHeight;
  const int centreY = plotTop + plotHeight / 2;

  const int window = ShownWindow(plotWidth);

  // Background, centre line, axis, ticks and scale change only with the size, the scale and
  // the window length: they are drawn once and copied on every cursor move.
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (m_staticLayer.size() != pixels || m_staticLayer.devicePixelRatio() != dpr ||
      m_nStaticWindow != window || m_dblStaticRange != m_dblDisplayRange) {
    m_staticLayer = QImage(pixels, QImage::Format_RGB32);
    m_staticLayer.setDevicePixelRatio(dpr);
    QPainter layer(&m_staticLayer);
    PaintStaticLayer(layer, window);
    m_nStaticWindow = window;
    m_dblStaticRange = m_dblDisplayRange;
  }
  painter.drawImage(QPointF(0, 0), m_staticLayer);

  if (!m_bIdle && plotWidth > 0) {
    QVector<QPoint> curves[3];
    for (auto& curve : curves) {
      curve.reserve(plotWidth + 1);
      curve.append(QPoint(plotLeft, centreY));
    }
    for (int j = 0; j < plotWidth; ++j) {
      const double t = static_cast<double>(j) * window / plotWidth + m_dblWindowStart;
      const long long index = SampleIndexAt(t, m_dblSamplesPerMs, m_samples.size());
      if (index < 0) break;
      const GSensorPoint& s = m_samples[static_cast<size_t>(index)];
      const double values[3] = {s.x, s.y, s.z};
      for (int axis = 0; axis < 3; ++axis) {
        if (!m_bAxisShown[static_cast<size_t>(axis)]) continue;
        const double g = values[axis];
        curves[axis].append(
            QPoint(plotLeft + j, ValueToY(g, m_dblDisplayRange, centreY, plotHeight)));
      }
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (!m_bAxisShown[static_cast<size_t>(axis)] || curves[axis].size() < 2) continue;
      painter.setPen(QColor::fromRgb(kAxisColours[axis]));
      painter.drawPolyline(curves[axis]);
    }
  }

  // Incident marks: a dotted line through the plot under a small flag in the kind's colour.
  const std::vector<int> markXs = IncidentMarkXs();
  for (size_t i : IncidentPaintOrder(m_marks.marks)) {
    if (markXs[i] < 0) continue;
    const QColor colour = IncidentKindColour(m_marks.marks[i].kind);
    painter.setPen(QPen(colour, 1, Qt::DotLine));
    painter.drawLine(markXs[i], plotTop, markXs[i], plotBottom);
    painter.fillRect(QRect(markXs[i] - 3, plotTop - 6, 7, 6), colour);
  }

  // Cursor.
  const int cursorX =
      plotLeft + ClampToInt(plotWidth * (m_dblCurrentTime - m_dblWindowStart) / window);
  painter.setPen(QPen(QColor::fromRgb(kCursor), 2, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(cursorX, plotTop - kCursorOverhang, cursorX, plotBottom + kCursorOverhang);

  // Legend.
  painter.setFont(ChartFont(kLegendFontPx));
  const QFontMetrics metrics = painter.fontMetrics();
  int x = kLegendLeft;
  for (int axis = 0; axis < 3; ++axis) {
    const QString text = GetLegendText(axis) + QStringLiteral("    ");
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    const bool dimmed = m_bIdle || !m_bAxisShown[static_cast<size_t>(axis)] || m_dblTotalTime == 0;
    const int offset = dimmed ? 0 : 1;
    const QRect box = QRect(x + offset, kLegendTop + offset, width, height).adjusted(-1, -1, 1, 1);
    if (dimmed) {
      Draw3dRect(painter, box, QColor(100, 100, 100), QColor(50, 50, 50));
    } else {
      Draw3dRect(painter, box, QColor(130, 130, 130), QColor(80, 80, 80));
    }
    const QRect textRect(x + offset, kLegendTop + offset, width, height);
    m_rcLegend[static_cast<size_t>(axis)] = textRect;
    painter.fillRect(textRect, Qt::black);
    painter.setPen(dimmed ? QColor::fromRgb(kLegendDimmed) : QColor::fromRgb(kAxisColours[axis]));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    x += width + kLegendGap;
  }
}

// The by-scale mode derives its window length from the plot width, so it changes with the size.
void CGSensorCtrl::resizeEvent(QResizeEvent*) { RecomputeTimeBase(); }

void CGSensorCtrl::mousePressEvent(QMouseEvent* event) {
  // Qt grabs the mouse for the pressed widget until the release.
  event->accept();
}

void CGSensorCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  for (int axis = 0; axis < 3; ++axis) {
    // Only the release position counts, wherever the press began. A double click delivers two
    // releases and so switches the curve twice.
    if (m_rcLegend[static_cast<size_t>(axis)].contains(p)) {
      m_bAxisShown[static_cast<size_t>(axis)] = !m_bAxisShown[static_cast<size_t>(axis)];
      break;
    }
  }
  update();
}

void CGSensorCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) update();
}

void CGSensorCtrl::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
