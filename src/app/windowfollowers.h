// SPDX-License-Identifier: GPL-3.0-or-later
// WindowFollowers: the main window's views as position observers of the playback session. The
// chart, map, speed label and compass follow through core's followers; the GPS lamp, the seek
// slider, the time read-outs, the incident marks and the whole trip on the map each through
// their own small observer here. The window makes one once its controls exist and registers
// every observer with the session.
#pragma once

#include <memory>
#include <vector>

#include "core/library/positionsync.h"

class CBaseHtmlMap;
class CIncidentCommands;
class CMapTrip;
class CPlaybackReadouts;
class CPlaybackSession;
class CPngStatic;
class CVideoSlider;
struct TarvikControls;

// The GPS lamp: lit while the time shown has a fix with a position.
class CLampFollower final : public IPositionObserver {
 public:
  explicit CLampFollower(CPngStatic& lamp) : m_lamp(lamp) {}
  void OnPosition(const PositionNotice& notice) override;

 private:
  CPngStatic& m_lamp;
};

// The seek slider: its place for a time, unless the notice leaves it.
class CSliderFollower final : public IPositionObserver {
 public:
  explicit CSliderFollower(CVideoSlider& slider) : m_slider(slider) {}
  void OnPosition(const PositionNotice& notice) override;

 private:
  CVideoSlider& m_slider;
};

// The time read-outs and the trip timeline's cursor.
class CReadoutFollower final : public IPositionObserver {
 public:
  explicit CReadoutFollower(CPlaybackReadouts& readouts) : m_readouts(readouts) {}
  void OnPosition(const PositionNotice& notice) override;

 private:
  CPlaybackReadouts& m_readouts;
};

// The incident marks on the slider and the chart: those of each recording loaded.
class CIncidentMarkFollower final : public IPositionObserver {
 public:
  explicit CIncidentMarkFollower(CIncidentCommands& incidents) : m_incidents(incidents) {}
  void OnTelemetry(const TelemetryNotice& notice) override;
  void OnPosition(const PositionNotice&) override {}

 private:
  CIncidentCommands& m_incidents;
};

// The whole trip on the map: sent again (when it changed) once a recording was loaded or the
// current one forgotten, after the load has run to its end, so the start never waits for it.
class CTripMapFollower final : public IPositionObserver {
 public:
  explicit CTripMapFollower(CMapTrip& trip) : m_trip(trip) {}
  ~CTripMapFollower() override;
  void OnTelemetry(const TelemetryNotice& notice) override;
  void OnPosition(const PositionNotice&) override {}

 private:
  CMapTrip& m_trip;
  bool m_bQueued = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The window's observers, in the order the session tells them.
class WindowFollowers {
 public:
  // Any of map, readouts, incidents and trip may be null (no map, not made).
  WindowFollowers(TarvikControls& controls, CBaseHtmlMap* map, CPlaybackReadouts* readouts,
                  CIncidentCommands* incidents, CMapTrip* trip);
  // Registers every observer with session (and takes them off again when destroyed).
  void Register(CPlaybackSession& session);
  ~WindowFollowers();

 private:
  std::vector<std::unique_ptr<IPositionObserver>> m_observers;
  CPlaybackSession* m_pSession = nullptr;
};
