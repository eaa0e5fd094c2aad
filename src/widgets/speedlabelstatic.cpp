#include "speedlabelstatic.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdint>

#include "glowtext.h"

CSpeedLabelStatic::CSpeedLabelStatic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateText();
}

int CSpeedLabelStatic::SetSpeed(int kmh, bool valid) {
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
}

void CSpeedLabelStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(kBackground));
  if (!m_bValid) return;
  const GlowTextStyle style = GlowTextStyle::Speed();
  DrawGlowText(painter, m_strSpeed, QPointF(0, 10), 20, style);
  DrawGlowText(painter, m_strUnit, QPointF(40, 18), 12, style);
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
