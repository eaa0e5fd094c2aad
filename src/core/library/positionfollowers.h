// SPDX-License-Identifier: GPL-3.0-or-later
// How each view of the library follows playback: one observer per view, which takes the
// position notices and the telemetry of the current recording in one place and drives the view
// through its own interface (libraryviews.h). The window wraps its chart, map, speed label and
// compass in these; tests wrap their stand-ins.
#pragma once

#include "core/library/positionsync.h"

// The G-sensor chart: the samples of a loaded recording, the cursor at each time, the start and
// the idle look once stopped.
class CChartFollower final : public IPositionObserver {
 public:
  explicit CChartFollower(IGSensorCtrl& chart) : m_chart(chart) {}
  void OnTelemetry(const TelemetryNotice& notice) override;
  void OnPosition(const PositionNotice& notice) override;

  static constexpr double kDisplayRangeG = 2.0;  // the chart's scale, whatever the sensor's
  static constexpr double kPixelsPerMs = 0.01;   // the scale before the whole recording fits

 private:
  IGSensorCtrl& m_chart;
};

// The map: the recording's track, the vehicle's marker at each new fix, the driven path after a
// seek; no marker once stopped or once the recording is gone.
class CMapFollower final : public IPositionObserver {
 public:
  explicit CMapFollower(IHtmlMap& map) : m_map(map) {}
  void OnTelemetry(const TelemetryNotice& notice) override;
  void OnPosition(const PositionNotice& notice) override;

 private:
  void TakeMarkerOff();

  IHtmlMap& m_map;
  bool m_bMarkerOff = false;
};

// The speed label: the speed of each new fix, 0 and "no fix" without one.
class CSpeedFollower final : public IPositionObserver {
 public:
  explicit CSpeedFollower(ISpeedLabelStatic& label) : m_label(label) {}
  void OnTelemetry(const TelemetryNotice& notice) override;
  void OnPosition(const PositionNotice& notice) override;

 private:
  ISpeedLabelStatic& m_label;
};

// The compass: the heading of each new fix, the base image without one.
class CCompassFollower final : public IPositionObserver {
 public:
  explicit CCompassFollower(ICompassStatic& compass) : m_compass(compass) {}
  void OnTelemetry(const TelemetryNotice& notice) override;
  void OnPosition(const PositionNotice& notice) override;

 private:
  ICompassStatic& m_compass;
};
