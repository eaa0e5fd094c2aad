// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/gdipbutton.h"

#include <QEnterEvent>
#include <QPainter>

#include "widgets/imagelooks.h"
#include "widgets/imageresource.h"

ButtonLooks RenderButtonLooks(int normalId, int alternateId, QSize size, qreal dpr) {
  ButtonLooks looks;
  auto pressed = [&](const QImage& image) {
    // The picture one pixel right and down, cut at the button's edge.
    QImage shifted(image.size(), QImage::Format_ARGB32_Premultiplied);
    shifted.setDevicePixelRatio(dpr);
    shifted.fill(Qt::transparent);
    QPainter painter(&shifted);
    painter.drawImage(QPointF(1, 1), image);
    painter.end();
    return QPixmap::fromImage(shifted);
  };
  auto build = [&](int id, QPixmap& normal, QPixmap& down, QPixmap& hot) {
    const QImage image = LoadImageResource(ImageType::Png, id, size, dpr);
    if (image.isNull()) return image;
    normal = QPixmap::fromImage(image);
    down = pressed(image);
    hot = QPixmap::fromImage(HotImage(image));
    return image;
  };
  const QImage normal = build(normalId, looks.normal, looks.normalPressed, looks.normalHot);
  if (normal.isNull()) return ButtonLooks();
  looks.grey = QPixmap::fromImage(GreyImage(normal));
  if (alternateId != 0) {
    build(alternateId, looks.alternate, looks.alternatePressed, looks.alternateHot);
  }
  return looks;
}

CGdipButton::CGdipButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  // Connected before anyone else can connect, so a toggle button has switched its image set
  // when the owner's handler for the same click reads it.
  connect(this, &QAbstractButton::clicked, this, &CGdipButton::OnClicked);
}

int CGdipButton::LoadNormalImage(int resourceId) {
  if (!HasImageResource(ImageType::Png, resourceId)) return 0;
  m_nNormalImage = resourceId;
  DropLooks();
  update();
  return 1;
}

int CGdipButton::LoadAlternateImage(int resourceId) {
  if (!HasImageResource(ImageType::Png, resourceId)) return 0;
  m_nAlternateImage = resourceId;
  m_bHasAlternate = true;
  DropLooks();
  update();
  return 1;
}

void CGdipButton::SetToggleButton(bool flag) {
  if (!m_bHasAlternate) return;
  // The image set is left alone: a mute or auto-play button starts on its normal picture, and
  // the look always follows the image set when painted.
  m_bToggleButton = flag;
  update();
}

void CGdipButton::SetImageSet(int n) {
  m_nImageSet = n;
  m_bDisabledLook = n == 2;
  update();
}

void CGdipButton::OnClicked() {
  // One switch per completed click: a press dragged off the button is no click and leaves the
  // image as it was, together with the state the image stands for.
  if (m_bToggleButton && !m_bDisabledLook) m_nImageSet = m_nImageSet == 0 ? 1 : 0;
  update();
}

CGdipButton::Look CGdipButton::GetShownLook() const {
  if (m_nNormalImage == 0) return Look::None;
  if (m_bDisabledLook) return Look::Grey;
  const bool alternate = m_nImageSet != 0 && m_bHasAlternate;
  if (isDown()) return alternate ? Look::AlternatePressed : Look::NormalPressed;
  if (m_bHover) return alternate ? Look::AlternateHot : Look::NormalHot;
  return alternate ? Look::Alternate : Look::Normal;
}

void CGdipButton::DropLooks() {
  m_looks = ButtonLooks();
  m_lookSize = QSize();
  m_lookDpr = 0;
}

void CGdipButton::RenderImages() {
  const qreal dpr = devicePixelRatioF();
  if (m_lookSize == size() && m_lookDpr == dpr && !m_looks.normal.isNull()) return;
  DropLooks();
  if (m_nNormalImage == 0 || width() <= 0 || height() <= 0) return;
  m_lookSize = size();
  m_lookDpr = dpr;
  m_looks = RenderButtonLooks(m_nNormalImage, m_bHasAlternate ? m_nAlternateImage : 0, size(), dpr);
}

QPixmap CGdipButton::GetLookPixmap(Look look) {
  RenderImages();
  switch (look) {
    case Look::Normal:
      return m_looks.normal;
    case Look::NormalPressed:
      return m_looks.normalPressed;
    case Look::NormalHot:
      return m_looks.normalHot;
    case Look::Alternate:
      return m_looks.alternate;
    case Look::AlternatePressed:
      return m_looks.alternatePressed;
    case Look::AlternateHot:
      return m_looks.alternateHot;
    case Look::Grey:
      return m_looks.grey;
    case Look::None:
      break;
  }
  return QPixmap();
}

QSize CGdipButton::sizeHint() const {
  const QSize own = ImageResourceSize(ImageType::Png, m_nNormalImage);
  return own.isValid() ? own : QSize(32, 32);
}

void CGdipButton::paintEvent(QPaintEvent*) {
  const QPixmap look = GetLookPixmap(GetShownLook());
  if (look.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(QPointF(0, 0), look);
}

void CGdipButton::enterEvent(QEnterEvent* event) {
  m_bHover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CGdipButton::leaveEvent(QEvent* event) {
  m_bHover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CGdipButton::changeEvent(QEvent* event) {
  // Moving to a screen of another scale renders the looks again at the next paint.
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}
