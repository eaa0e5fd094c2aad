// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pngcompassstatic.h"

#include <QPainter>

#include "widgets/imagelooks.h"
#include "widgets/imageresource.h"

int CompassImageIndex(int headingDegrees, int imageCount) {
  if (imageCount <= 0) return 0;
  // The card turns clockwise by b so that the heading comes to the top.
  const int b = ((360 - headingDegrees % 360) % 360 + 360) % 360;
  // Rounds to the nearest 45 degree step: heading 100 gives b = 260, s = 5 with 35 left over, so s
  // becomes 6 and, with 8 pictures, the result is 7. Heading 10 gives b = 350 and s = 8, which the
  // remainder wraps to picture 1.
  int s = b / 45;
  if (b - 45 * s > 22) ++s;
  return s % imageCount + 1;
}

CPngCompassStatic::CPngCompassStatic(QWidget* parent) : QWidget(parent) { UpdateAccessibleText(); }

int CPngCompassStatic::AddImage(int resourceId) {
  if (!HasImageResource(ImageType::Png, resourceId)) return 0;
  m_vecImages.push_back(resourceId);
  // -1 equals no valid index, so the next paint renders afresh.
  m_nCacheImage = -1;
  update();
  return 1;
}

int CPngCompassStatic::SetImageIndex(int index) {
  if (index < 0 || index > GetImageCount()) return 0;
  m_nImage = index;
  if (index == 0) m_nHeading = -1;
  UpdateAccessibleText();
  update();
  return 1;
}

int CPngCompassStatic::SetDirection(int degrees) {
  if (m_vecImages.empty()) return 0;
  const int index = CompassImageIndex(degrees, GetImageCount());
  m_nHeading = ((degrees % 360) + 360) % 360;
  SetImageIndex(index);
  UpdateAccessibleText();
  return 1;
}

int CPngCompassStatic::GetImageId(int index) const {
  return index >= 1 && index <= GetImageCount() ? m_vecImages[static_cast<size_t>(index - 1)] : 0;
}

void CPngCompassStatic::UpdateAccessibleText() {
  // The heading as a number of degrees reads the same in every language.
  const QString name =
      m_nImage > 0 && m_nHeading >= 0 ? QString::number(m_nHeading) + QChar(0x00B0) : QString();
  if (accessibleName() != name) setAccessibleName(name);
}

void CPngCompassStatic::paintEvent(QPaintEvent*) {
  if (m_vecImages.empty() || width() <= 0 || height() <= 0) return;
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (m_nCacheImage != m_nImage || m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr) {
    const int id = m_nImage >= 1 ? GetImageId(m_nImage) : m_vecImages.front();
    QImage image = LoadImageResource(ImageType::Png, id, size(), dpr);
    m_cache = m_nImage >= 1 ? image : GreyImage(image);
    m_nCacheImage = m_nImage;
  }
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), m_cache);
}
