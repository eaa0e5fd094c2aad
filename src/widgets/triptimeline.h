// SPDX-License-Identifier: GPL-3.0-or-later
// CTripTimeline: a strip under the seek slider that spans the whole trip. It shows where each
// recording begins, which one plays, the incidents of the trip in their kind's colour and where
// playback stands; a click, or a drag where it is let go, asks to play the trip at that place
// (SeekRequested), which may lie in another recording. While pressed, the cursor follows the
// pointer.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "widgets/incidentmarks.h"

struct TripTimelineSegment {
  int64_t llStartMs = 0;  // on the trip's timeline
  int64_t llLengthMs = 0;
  QString strName;  // the recording's name, for the tooltip
};

// x of trip position ms on a strip of width pixels for a trip of lengthMs (the seek slider's
// rounding); -1 when the trip or the strip is empty.
int TimelineX(int width, int64_t ms, int64_t lengthMs);
// The trip position under x, held inside the trip; 0 for an empty trip or strip.
int64_t TimelineMsAtX(int width, int x, int64_t lengthMs);

class CTripTimeline : public QWidget {
  Q_OBJECT
 public:
  explicit CTripTimeline(QWidget* parent = nullptr);

  // The trip's recordings end to end; current: the one playing (index into segments, -1 none).
  // The marks' dblMs are trip positions.
  void SetTrip(std::vector<TripTimelineSegment> segments, int current);
  void SetMarks(const IncidentMarkSet& marks);
  // Where playback stands on the trip's timeline; -1 for nowhere (stopped). Repaints only when
  // the cursor moves by a pixel.
  void SetPosition(int64_t tripMs);
  // The tooltip's second line: what a click does.
  void SetHint(const QString& hint) { m_strHint = hint; }

  int64_t GetLengthMs() const { return m_llLengthMs; }
  int64_t GetPosition() const { return m_llPositionMs; }
  const std::vector<TripTimelineSegment>& GetSegments() const { return m_segments; }
  int GetCurrent() const { return m_iCurrent; }
  const IncidentMarkSet& GetMarks() const { return m_marks; }
  // Where each mark and each recording's start is drawn now.
  std::vector<int> MarkXs() const;
  std::vector<int> BoundaryXs() const;
  bool IsDragging() const { return m_bDragging; }

 signals:
  void SeekRequested(qint64 tripMs);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString ToolTipAt(int x) const;

  std::vector<TripTimelineSegment> m_segments;
  int64_t m_llLengthMs = 0;
  int m_iCurrent = -1;
  IncidentMarkSet m_marks;
  int64_t m_llPositionMs = -1;
  QString m_strHint;
  bool m_bDragging = false;
  int64_t m_llDragMs = -1;
};
