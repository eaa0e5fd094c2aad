// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/positionfollowers.h"

#include <cmath>
#include <cstdint>

// ---- chart ----

void CChartFollower::OnTelemetry(const TelemetryNotice& notice) {
  switch (notice.kind) {
    case TelemetryNotice::Kind::Cleared:
    case TelemetryNotice::Kind::Forgotten:
      m_chart.ClearData();
      m_chart.Repaint();
      return;
    case TelemetryNotice::Kind::Loaded:
      break;
  }
  if (!notice.opened) return;
  m_chart.ClearData();
  if (!notice.read || !notice.gsensorRead || !notice.samples) return;
  m_chart.SetRange(notice.gsensorRange, kDisplayRangeG);
  m_chart.ClearData();
  m_chart.AddSamples(notice.samples->data(), notice.samples->size());
  m_chart.UpdateTimeBase();
  m_chart.SetSampleRate(notice.chartSamplesPerMs);
  m_chart.SetPixelsPerMs(kPixelsPerMs);
  // The whole recording across the chart, however wide the window (the wheel zooms in).
  m_chart.SetWindowMode(kChartWholeRecording);
}

void CChartFollower::OnPosition(const PositionNotice& notice) {
  if (notice.kind == PositionKind::Stopped) {
    m_chart.SetCurrentTime(0);
    m_chart.SetIdle(true);
    return;
  }
  if (notice.kind != PositionKind::Time || !notice.chartFollows) return;
  m_chart.SetIdle(false);
  // The chart counts in 32 bits: a time past that wraps as the engine's own clock does.
  m_chart.SetCurrentTime(static_cast<int>(static_cast<uint32_t>(notice.mediaMs)));
}

// ---- map ----

void CMapFollower::OnTelemetry(const TelemetryNotice& notice) {
  if (notice.kind == TelemetryNotice::Kind::Cleared) return;
  if (notice.kind == TelemetryNotice::Kind::Forgotten) TakeMarkerOff();
  m_map.ClearDriven();
  m_map.ClearTrack();
  if (notice.kind == TelemetryNotice::Kind::Loaded && notice.opened && notice.read)
    m_map.PlotTrack(notice.track);
}

void CMapFollower::TakeMarkerOff() {
  m_map.ClearPos();
  m_bMarkerOff = true;
}

void CMapFollower::OnPosition(const PositionNotice& notice) {
  if (notice.kind == PositionKind::Stopped) return TakeMarkerOff();
  if (notice.kind == PositionKind::Seek) {
    m_map.ClearDriven();
    m_map.PlotDriven(notice.driven);
    return;
  }
  // Once taken off, the marker comes back with the next fix, even the one it was taken off at.
  if (notice.kind != PositionKind::Time || !notice.fix || !(notice.fixChanged || m_bMarkerOff) ||
      !notice.located || !notice.mapFollows)
    return;
  m_map.MovePos(notice.fix->latitude, notice.fix->longitude, HeadingOf(*notice.fix));
  m_bMarkerOff = false;
}

// ---- instruments ----

void CSpeedFollower::OnTelemetry(const TelemetryNotice& notice) {
  if (notice.kind == TelemetryNotice::Kind::Forgotten) m_label.SetSpeed(0, false);
}

void CSpeedFollower::OnPosition(const PositionNotice& notice) {
  if (notice.kind == PositionKind::Stopped || (notice.kind == PositionKind::Time && !notice.fix)) {
    m_label.SetSpeed(0, false);
    return;
  }
  if (notice.kind == PositionKind::Time && notice.fixChanged)
    m_label.SetSpeed(static_cast<int>(std::lround(notice.fix->speedKmh)), true);
}

void CCompassFollower::OnTelemetry(const TelemetryNotice& notice) {
  if (notice.kind == TelemetryNotice::Kind::Forgotten) m_compass.SetImageIndex(0);
}

void CCompassFollower::OnPosition(const PositionNotice& notice) {
  if (notice.kind == PositionKind::Stopped || (notice.kind == PositionKind::Time && !notice.fix)) {
    m_compass.SetImageIndex(0);
    return;
  }
  if (notice.kind == PositionKind::Time && notice.fixChanged)
    m_compass.SetDirection(HeadingOf(*notice.fix));
}
