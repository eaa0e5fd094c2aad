// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowtitle.h"

#include <QPainter>
#include <algorithm>

#include "widgets/glowtext.h"

void CWindowTitle::Paint(QPainter& painter, qreal dpr, int right) {
  if (m_cache.isNull() || m_cacheText != m_strText || m_cache.devicePixelRatio() != dpr) {
    const int w = std::max(1, kFontSize * (static_cast<int>(m_strText.size()) + 2));
    QPixmap cache(QSize(w, kBandHeight) * dpr);
    cache.setDevicePixelRatio(dpr);
    cache.fill(Qt::transparent);
    QPainter cachePainter(&cache);
    const int size =
        FitGlowTextSize(m_strText, kFontSize, right - kLeft - kTop, GlowTextStyle::Title());
    DrawGlowText(cachePainter, m_strText, QPointF(kLeft, kTop), size, GlowTextStyle::Title());
    cachePainter.end();
    m_cache = cache;
    m_cacheText = m_strText;
  }
  painter.drawPixmap(0, 0, m_cache);
}
