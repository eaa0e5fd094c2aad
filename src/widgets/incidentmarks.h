// SPDX-License-Identifier: GPL-3.0-or-later
// Where the incidents of the playing recording are marked on the seek slider and on the
// G-sensor chart, and in which colour: pure functions, so the marks can be checked without
// painting. Both controls paint a short coloured bar at the x these functions give, and show
// the same tooltip for the mark under the pointer.
#pragma once

#include <QColor>
#include <QString>
#include <vector>

class QHelpEvent;
class QWidget;

#include "core/incidents/incident.h"

// One mark: an incident's position in the playing recording.
struct IncidentMark {
  double dblMs = 0;
  IncidentKind kind = IncidentKind::Impact;
  QString strToolTip;  // what the pointer resting on the mark shows (kind, time, strength)
};

// The marks of a control, with the text that names them for assistive technology (the marks
// are painted, not child widgets, so the control's accessible description lists them).
struct IncidentMarkSet {
  std::vector<IncidentMark> marks;
  QString strDescription;
};

// The colour of a kind, chosen to stand apart from the chart's X/Y/Z curves (yellow, green,
// red) and from the slider's green thumb.
QColor IncidentKindColour(IncidentKind kind);

// x of time ms on a span of length lengthMs starting at startMs, drawn from pixel left over
// width pixels (the same rounding as the slider's thumb and the chart's cursor); -1 when ms
// lies outside the span or the span or the width is empty.
int IncidentMarkX(int left, int width, double ms, double startMs, double lengthMs);

// The mark whose x (as IncidentMarkX gave it; -1 for none) lies nearest to x and at most reach
// pixels away; -1 when none does.
int IncidentMarkNear(const std::vector<int>& xs, int x, int reach);

// The order to paint marks in: the camera's locks first, so that where the camera locked a
// recording for a knock it also shows as one, the knock's own colour stays on top.
std::vector<size_t> IncidentPaintOrder(const std::vector<IncidentMark>& marks);

// The tooltip of the mark under a tooltip event on control (marks at xs, as IncidentMarkX gave
// them), or none; the event is taken either way.
void ShowIncidentMarkToolTip(QWidget& control, QHelpEvent& help, const std::vector<int>& xs,
                             const IncidentMarkSet& marks);
