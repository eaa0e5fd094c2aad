// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowfollowers.h"

#include <QTimer>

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

void CLampFollower::OnPosition(const PositionNotice& notice) {
  bool lit = false;
  switch (notice.kind) {
    case PositionKind::Time:
      lit = notice.located;
      break;
    case PositionKind::NoFix:
    case PositionKind::Stopped:
      break;
    case PositionKind::Seek:
      return;
  }
  if (m_lamp.IsActive() != lit) m_lamp.SetActive(lit);
}

void CSliderFollower::OnPosition(const PositionNotice& notice) {
  if (notice.sliderPos >= 0 && m_slider.value() != notice.sliderPos)
    m_slider.setValue(notice.sliderPos);
}

void CReadoutFollower::OnPosition(const PositionNotice& notice) {
  if (notice.kind == PositionKind::Time) m_readouts.ShowPosition(notice.mediaMs);
  if (notice.kind == PositionKind::Stopped) m_readouts.ShowPosition(-1);
}

void CIncidentMarkFollower::OnTelemetry(const TelemetryNotice& notice) {
  if (notice.kind == TelemetryNotice::Kind::Loaded) m_incidents.RefreshMarks();
}

CTripMapFollower::~CTripMapFollower() { *m_alive = false; }

void CTripMapFollower::OnTelemetry(const TelemetryNotice& notice) {
  if (notice.kind == TelemetryNotice::Kind::Cleared || m_bQueued) return;
  m_bQueued = true;
  QTimer::singleShot(0, [this, alive = m_alive] {
    if (!*alive) return;
    m_bQueued = false;
    m_trip.Update();
  });
}

WindowFollowers::WindowFollowers(TarvikControls& ui, CBaseHtmlMap* map, CPlaybackReadouts* readouts,
                                 CIncidentCommands* incidents, CMapTrip* trip) {
  if (ui.gsensorCtrl) m_observers.push_back(std::make_unique<CChartFollower>(*ui.gsensorCtrl));
  if (ui.compass) m_observers.push_back(std::make_unique<CCompassFollower>(*ui.compass));
  if (ui.speedLabel) m_observers.push_back(std::make_unique<CSpeedFollower>(*ui.speedLabel));
  if (map) m_observers.push_back(std::make_unique<CMapFollower>(*map));
  if (ui.gpsStatic) m_observers.push_back(std::make_unique<CLampFollower>(*ui.gpsStatic));
  if (ui.seekSlider) m_observers.push_back(std::make_unique<CSliderFollower>(*ui.seekSlider));
  if (readouts) m_observers.push_back(std::make_unique<CReadoutFollower>(*readouts));
  if (incidents) m_observers.push_back(std::make_unique<CIncidentMarkFollower>(*incidents));
  if (trip) m_observers.push_back(std::make_unique<CTripMapFollower>(*trip));
}

void WindowFollowers::Register(CPlaybackSession& session) {
  m_pSession = &session;
  for (const auto& observer : m_observers) session.AddPositionObserver(observer.get());
}

WindowFollowers::~WindowFollowers() {
  if (!m_pSession) return;
  for (const auto& observer : m_observers) m_pSession->RemovePositionObserver(observer.get());
}
