// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pngstatic.h"

#include <QPainter>

#include "core/settings/appsetting.h"
#include "widgets/imagelooks.h"
#include "widgets/imageresource.h"

CPngStatic::CPngStatic(QWidget* parent) : QWidget(parent) {}

int CPngStatic::LoadImage(int resourceId) {
  if (!HasImageResource(ImageType::Png, resourceId)) return 0;
  m_nImageId = resourceId;
  // The check in paintEvent doesn't compare the resource id, so without this reset the old picture
  // would stay on screen.
  m_cache = QImage();
  update();
  return 1;
}

int CPngStatic::SetActive(bool active) {
  m_bActive = active;
  UpdateAccessibleText();
  update();
  return 1;
}

void CPngStatic::SetStateTextIds(unsigned activeId, unsigned inactiveId) {
  m_nActiveTextId = activeId;
  m_nInactiveTextId = inactiveId;
  UpdateAccessibleText();
}

void CPngStatic::UpdateAccessibleText() {
  const unsigned id = m_bActive ? m_nActiveTextId : m_nInactiveTextId;
  // With no text id for the current state, the accessible name stays as it was.
  if (id == 0) return;
  const QString name = QString::fromStdString(LoadLangString(id));
  if (accessibleName() != name) setAccessibleName(name);
}

void CPngStatic::paintEvent(QPaintEvent*) {
  if (m_nImageId == 0 || width() <= 0 || height() <= 0) return;
  const qreal dpr = devicePixelRatioF();
  // The cache is compared in device pixels: a 20 x 20 widget at scale 1.5 needs a 30 x 30 image.
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (m_cache.isNull() || m_cache.size() != pixels || m_bCacheActive != m_bActive ||
      m_cache.devicePixelRatio() != dpr) {
    const QImage image = LoadImageResource(ImageType::Png, m_nImageId, size(), dpr);
    m_cache = m_bActive ? image : GreyImage(image);
    m_bCacheActive = m_bActive;
  }
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), m_cache);
}
