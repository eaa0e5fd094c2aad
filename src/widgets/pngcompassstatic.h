// SPDX-License-Identifier: GPL-3.0-or-later
// The compass: a card turned so that the direction of travel points up, chosen from a set of
// pictures that divide the circle evenly; grey while no heading is known.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "core/library/libraryviews.h"

// The 1-based picture index for a heading (degrees, any integer) with imageCount pictures
// dividing the circle; 0 when there are no pictures.
int CompassImageIndex(int headingDegrees, int imageCount);

class CPngCompassStatic : public QWidget, public ICompassStatic {
  Q_OBJECT
 public:
  explicit CPngCompassStatic(QWidget* parent = nullptr);

  // 1 when PNG picture id exists and was appended, 0 otherwise.
  int AddImage(int resourceId);
  // 0 and no change for an index outside 0..number of pictures; else 1.
  int SetImageIndex(int index) override;
  // 1 after choosing the picture for the heading; 0 and no change without pictures.
  int SetDirection(int degrees) override;

  int GetImageIndex() const { return m_nImage; }
  int GetImageCount() const { return static_cast<int>(m_vecImages.size()); }
  int GetImageId(int index) const;  // resource id of picture index (1-based); 0 for none
  // The heading last given, or -1 when none is known.

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateAccessibleText();

  std::vector<int> m_vecImages;  // resource ids in the order added
  int m_nImage = 0;
  int m_nHeading = -1;
  // The look on screen, rendered for one size and scale.
  QImage m_cache;
  int m_nCacheImage = -1;
};
