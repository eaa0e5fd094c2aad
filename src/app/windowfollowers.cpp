// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowfollowers.h"

#include <QTimer>
#include <functional>

#include "app/incidentcommands.h"
#include "app/maptrip.h"
#include "app/playbackreadouts.h"
#include "app/playbacksession.h"
#include "app/tarvikcontrols.h"
#include "core/library/positionfollowers.h"
#include "map/basehtmlmap.h"
#include "widgets/gsensorctrl.h"
#include "widgets/pngcompassstatic.h"
#include "widgets/pngstatic.h"
#include "widgets/speedlabelstatic.h"
#include "widgets/videoslider.h"

namespace {

// An observer made of the one function its view takes the notices with.
class CFollower final : public IPositionObserver {
 public:
  using OnPositionFn = std::function<void(const PositionNotice&)>;
  using OnTelemetryFn = std::function<void(const TelemetryNotice&)>;
  explicit CFollower(OnPositionFn position, OnTelemetryFn telemetry = nullptr)
      : m_position(std::move(position)), m_telemetry(std::move(telemetry)) {}
  void OnPosition(const PositionNotice& notice) override {
    if (m_position) m_position(notice);
  }
  void OnTelemetry(const TelemetryNotice& notice) override {
    if (m_telemetry) m_telemetry(notice);
  }

 private:
  OnPositionFn m_position;
  OnTelemetryFn m_telemetry;
};

// The GPS lamp: lit while the time shown has a fix with a position.
void ShowLamp(CPngStatic& lamp, const PositionNotice& notice) {
  if (notice.kind == PositionKind::Seek) return;
  const bool lit = notice.kind == PositionKind::Time && notice.located;
  if (lamp.IsActive() != lit) lamp.SetActive(lit);
}

// The seek slider: its place for a time, unless the notice leaves it.
void PlaceSlider(CVideoSlider& slider, const PositionNotice& notice) {
  if (notice.sliderPos >= 0 && slider.value() != notice.sliderPos)
    slider.setValue(notice.sliderPos);
}

// The time read-outs and the trip timeline's cursor.
void ShowReadouts(CPlaybackReadouts& readouts, const PositionNotice& notice) {
  if (notice.kind == PositionKind::Time) readouts.ShowPosition(notice.mediaMs);
  if (notice.kind == PositionKind::Stopped) readouts.ShowPosition(-1);
}

// The whole trip on the map: sent again (when it changed) once a recording was loaded or the
// current one forgotten, after the load has run to its end, so the start never waits for it.
class CTripMapFollower final : public IPositionObserver {
 public:
  explicit CTripMapFollower(CMapTrip& trip) : m_trip(trip) {}
  ~CTripMapFollower() override { *m_alive = false; }
  void OnPosition(const PositionNotice&) override {}
  void OnTelemetry(const TelemetryNotice& notice) override {
    if (notice.kind == TelemetryNotice::Kind::Cleared || m_bQueued) return;
    m_bQueued = true;
    QTimer::singleShot(0, [this, alive = m_alive] {
      if (!*alive) return;
      m_bQueued = false;
      m_trip.Update();
    });
  }

 private:
  CMapTrip& m_trip;
  bool m_bQueued = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace

WindowFollowers::WindowFollowers(TarvikControls& ui, CBaseHtmlMap* map, CPlaybackReadouts* readouts,
                                 CIncidentCommands* incidents, CMapTrip* trip) {
  auto add = [this](std::unique_ptr<IPositionObserver> observer) {
    m_observers.push_back(std::move(observer));
  };
  if (ui.gsensorCtrl) add(std::make_unique<CChartFollower>(*ui.gsensorCtrl));
  if (ui.compass) add(std::make_unique<CCompassFollower>(*ui.compass));
  if (ui.speedLabel) add(std::make_unique<CSpeedFollower>(*ui.speedLabel));
  if (map) add(std::make_unique<CMapFollower>(*map));
  if (CPngStatic* lamp = ui.gpsStatic)
    add(std::make_unique<CFollower>([lamp](const PositionNotice& n) { ShowLamp(*lamp, n); }));
  if (CVideoSlider* slider = ui.seekSlider)
    add(std::make_unique<CFollower>(
        [slider](const PositionNotice& n) { PlaceSlider(*slider, n); }));
  if (readouts)
    add(std::make_unique<CFollower>(
        [readouts](const PositionNotice& n) { ShowReadouts(*readouts, n); }));
  // The incident marks on the slider and the chart: those of each recording loaded.
  if (incidents)
    add(std::make_unique<CFollower>(nullptr, [incidents](const TelemetryNotice& n) {
      if (n.kind == TelemetryNotice::Kind::Loaded) incidents->RefreshMarks();
    }));
  if (trip) add(std::make_unique<CTripMapFollower>(*trip));
}

void WindowFollowers::Register(CPlaybackSession& session) {
  m_pSession = &session;
  for (const auto& observer : m_observers) session.AddPositionObserver(observer.get());
}

WindowFollowers::~WindowFollowers() {
  if (!m_pSession) return;
  for (const auto& observer : m_observers) m_pSession->RemovePositionObserver(observer.get());
}
