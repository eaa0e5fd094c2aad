// SPDX-License-Identifier: GPL-3.0-or-later
// The volume slider: a thin sunken groove over the parent's own background and a red thumb;
// tells its parent WM_VOLUME_SLIDER on every drag move and on release.
#pragma once

#include "widgets/ownerdrawslider.h"

class CMySliderControl : public COwnerDrawSlider {
  Q_OBJECT
 public:
  explicit CMySliderControl(QWidget* parent = nullptr);

 protected:
  void DrawChannel(QPainter& painter) override;
  bool JumpsOnRelease() const override { return false; }
};
