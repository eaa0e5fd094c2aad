// SPDX-License-Identifier: GPL-3.0-or-later
// A button that is a picture: normal, pressed, hot and grey looks computed from one image, and
// an optional alternate image for two-state buttons such as play/pause. The looks are rendered
// once per size and scale and kept as pixmaps.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

// The seven looks of a picture button at one size and scale: the picture, the same moved one
// pixel right and down (pressed), brightened (hot), for both image sets, and grey.
struct ButtonLooks {
  QPixmap normal, normalPressed, normalHot;
  QPixmap alternate, alternatePressed, alternateHot;
  QPixmap grey;
};
// alternateId 0 for none; empty looks when the normal picture does not exist.
ButtonLooks RenderButtonLooks(int normalId, int alternateId, QSize size, qreal dpr);

class CGdipButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Look {
    None,
    Normal,
    NormalPressed,
    NormalHot,
    Alternate,
    AlternatePressed,
    AlternateHot,
    Grey
  };

  explicit CGdipButton(QWidget* parent = nullptr);

  // 1 when PNG picture id exists.
  int LoadNormalImage(int resourceId);
  int LoadAlternateImage(int resourceId);
  // Only with an alternate image: makes every completed click switch image sets.
  void SetToggleButton(bool flag);
  // 0 normal set, 1 alternate set, 2 grey look.
  void SetImageSet(int n);
  int GetImageSet() const { return m_nImageSet; }
  bool IsAlternateShown() const { return m_nImageSet == 1; }
  bool IsToggleButton() const { return m_bToggleButton; }

  // The look painted now.
  Look GetShownLook() const;
  // The pixmap of a look at the current size and scale (rendered on demand; null without a
  // normal image).
  QPixmap GetLookPixmap(Look look);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnClicked();
  void RenderImages();
  void DropLooks();

  bool m_bHasAlternate = false;
  bool m_bDisabledLook = false;
  bool m_bToggleButton = false;
  bool m_bHover = false;
  int m_nImageSet = 0;
  int m_nNormalImage = 0;
  int m_nAlternateImage = 0;

  QSize m_lookSize;
  qreal m_lookDpr = 0;
  ButtonLooks m_looks;
};
