// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the whole trip on the map: the trip goes to the page when a recording is
// loaded, and a click on the route plays the recording and time the page names.
#include <algorithm>

#include "app/appstrings.h"
#include "app/incidentcommands.h"
#include "app/incidentsdialog.h"
#include "app/tarvikdlg.h"
#include "core/trace.h"
#include "map/cefhtmlmap.h"
#include "widgets/speedlabelstatic.h"

void CTarvikDlg::SetUpMapTrip() {
  auto* map = dynamic_cast<CCefHtmlMap*>(m_map.View());
  if (!map) return;
  CMapTrip::Hooks hooks;
  hooks.mapShown = [this] { return m_map.IsEnabled(); };
  hooks.kmh = [this] { return !m_ui.speedLabel || m_ui.speedLabel->IsKmh(); };
  // The recording and time the page names play as a file-list double-click on it and a seek
  // would (StartRecordingAt).
  hooks.play = [this](int file, long long ms) {
    m_session.StartRecordingAt(file, std::max<long long>(1, ms));
  };
  hooks.incidents = [this](int group) {
    return m_pIncidents ? m_pIncidents->GetTripIncidents(group) : std::vector<Incident>{};
  };
  hooks.kindName = [](const Incident& incident) {
    return CIncidentsDialog::KindText(incident).toStdString();
  };
  m_map.SetTrip(std::make_unique<CMapTrip>(*map, m_videoMountMgr, std::move(hooks)));
  // The route's legend speaks the speed read-out's unit, switched by a click on it.
  if (m_ui.speedLabel)
    connect(m_ui.speedLabel, &CSpeedLabelStatic::UnitChanged, this, [this] {
      if (CMapTrip* trip = m_map.Trip()) trip->Update();
    });
  map->SetPageLoadedHook([this] {
    if (!m_map.Trip()) return;
    m_map.Trip()->Forget();
    m_map.Trip()->Update();
  });
  map->SetTripSeekHandler([this](int file, int fix) {
    if (CMapTrip* trip = m_map.Trip()) trip->Seek(file, fix);
  });
}
