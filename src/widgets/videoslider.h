// SPDX-License-Identifier: GPL-3.0-or-later
// The seek slider: a black channel with a sunken edge and a green thumb; tells its parent
// WM_SEEK_SLIDER on every drag move and on release. The incidents of the recording are marked
// in the channel in their kind's colour.
#pragma once

#include "widgets/incidentmarks.h"
#include "widgets/ownerdrawslider.h"

class CVideoSlider : public COwnerDrawSlider {
  Q_OBJECT
 public:
  explicit CVideoSlider(QWidget* parent = nullptr);

  // The incidents of the playing recording, which lasts durationMs; the set's description
  // becomes the slider's accessible description. An empty set takes the marks away.
  void SetIncidentMarks(const IncidentMarkSet& marks, double durationMs);
  const IncidentMarkSet& GetIncidentMarks() const { return m_marks; }
  // Where each mark is painted now (x in the control), in the order of the set; -1 for none.
  std::vector<int> IncidentMarkXs() const;

 protected:
  void DrawChannel(QPainter& painter) override;
  // The pointer resting on a mark shows the mark's tooltip.
  bool event(QEvent* event) override;
  bool JumpsOnRelease() const override { return true; }

 private:
  IncidentMarkSet m_marks;
  double m_dblDurationMs = 0;
};
