// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/speedlabelstatic.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <cstdint>

#include "widgets/glowtext.h"

CSpeedLabelStatic::CSpeedLabelStatic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateText();
}

int CSpeedLabelStatic::SetSpeed(int kmh, bool valid) {
  // The position sync hands the speed over on every clock tick, mostly unchanged.
  if (kmh == m_nSpeed && valid == m_bValid) return 1;
  m_nSpeed = kmh;
  m_bValid = valid;
  UpdateText();
  update();
  return 1;
}

void CSpeedLabelStatic::UpdateText() {
  m_strUnit = m_bKmh ? QStringLiteral("Km/h") : QStringLiteral("MPH");
  // km/h to mph as the camera's firmware does it: x 10 / 16, kept in 16 bits.
  const int shown = m_bKmh ? m_nSpeed : static_cast<uint16_t>((m_nSpeed * 10) >> 4);
  m_strSpeed = QString::asprintf("%3d", shown);
  const QString name = GetShownText();
  if (accessibleName() != name) setAccessibleName(name);
}

QString CSpeedLabelStatic::GetShownText() const {
  return m_bValid ? m_strSpeed + QLatin1Char(' ') + m_strUnit : QString();
}

void CSpeedLabelStatic::ToggleUnit() {
  m_bKmh = !m_bKmh;
  UpdateText();
  update();
  emit UnitChanged();
}

void CSpeedLabelStatic::PaintLook(QPainter& painter) const {
  if (!m_bValid) return;
  const GlowTextStyle style = GlowTextStyle::Speed();
  DrawGlowText(painter, m_strSpeed, QPointF(0, 10), 20, style);
  DrawGlowText(painter, m_strUnit, QPointF(40, 18), 12, style);
}

void CSpeedLabelStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (width() <= 0 || height() <= 0) return;
  // The scale of what is really painted on: render() into an image of another scale keeps the
  // widget as the painter's device, so only the device transform tells. A look cached at any
  // other scale would be resampled and blur the glow.
  const QTransform toDevice = painter.deviceTransform();
  const bool plainScale = toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 &&
                          qFuzzyCompare(toDevice.m11(), toDevice.m22());
  const qreal dpr = plainScale ? toDevice.m11() : devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  // The shown text stands for the speed, the unit and the validity; the background is fixed.
  const QString shown = GetShownText();
  if (m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr || m_strCacheText != shown) {
    m_cache = QPixmap(pixels);
    m_cache.setDevicePixelRatio(dpr);
    m_cache.fill(QColor::fromRgb(kBackground));
    QPainter layer(&m_cache);
    PaintLook(layer);
    m_strCacheText = shown;
  }
  painter.drawPixmap(QPointF(0, 0), m_cache);
}

void CSpeedLabelStatic::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CSpeedLabelStatic::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    ToggleUnit();
  }
}

void CSpeedLabelStatic::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ToggleUnit();
}
