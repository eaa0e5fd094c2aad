// The seek slider: a black channel with a sunken edge and a green thumb; tells its parent
// WM_SEEK_SLIDER on every drag move and on release.
#pragma once

#include "ownerdrawslider.h"

class CVideoSlider : public COwnerDrawSlider {
  Q_OBJECT
 public:
  explicit CVideoSlider(QWidget* parent = nullptr);

 protected:
  void DrawChannel(QPainter& painter) override;
  bool JumpsOnRelease() const override { return true; }
};
