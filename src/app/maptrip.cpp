// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/maptrip.h"

#include <algorithm>
#include <cmath>

#include "app/appstrings.h"
#include "app/helpdialog.h"
#include "core/commonutil.h"
#include "core/library/videomountmgr.h"
#include "core/recording/telemetryblocks.h"
#include "core/trace.h"
#include "map/basehtmlmap.h"
#include "map/cefhtmlmap.h"
#include "map/mapstatements.h"

// Hooks may be left unset: without mapShown the map counts as shown, without kmh the unit is km/h,
// and without play Seek does nothing.
CMapTrip::CMapTrip(CCefHtmlMap& map, CVideoMountMgr& library, Hooks hooks)
    : m_map(map), m_library(library), m_hooks(std::move(hooks)) {}

void CMapTrip::Update() {
  if (m_map.GetMapType() != CBaseHtmlMap::kOsmMap || !m_map.IsPageReady() ||
      (m_hooks.mapShown && !m_hooks.mapShown())) {
    m_strSentKey.clear();  // sent again once the map can show it
    return;
  }
  const bool kmh = !m_hooks.kmh || m_hooks.kmh();
  const std::string unit = kmh ? "km/h" : "mph";
  const int current = m_library.GetCurrentFile();
  const auto& nodes = m_library.GetNodes();
  const auto& groups = m_library.GetGroups();
  if (current < 0 || current >= static_cast<int>(nodes.size())) {
    if (!m_strSentKey.empty()) m_map.ClearTrip();
    m_strSentKey.clear();
    return;
  }
  const int group = nodes[current].iGroup;
  const CGroupListNode* node = nullptr;
  for (const CGroupListNode& g : groups)
    if (g.iGroup == group) node = &g;
  if (!node) return;
  const auto& files = m_library.GetFiles();
  const std::string key = files[node->iFirstFile].strRoot + files[node->iFirstFile].strSubFolder +
                          files[node->iFirstFile].strFileName + "#" + std::to_string(node->nFiles);
  if (key == m_strSentKey) {
    if (current != m_iSentCurrent || kmh != m_bSentKmh) m_map.SetTripCurrent(current, unit);
    m_iSentCurrent = current;
    m_bSentKmh = kmh;
    return;
  }
  std::vector<TripPart> parts;
  std::vector<TelemetryFix> fixes;
  for (int i = node->iFirstFile; i < node->iFirstFile + node->nFiles; ++i) {
    std::string error;
    fixes.clear();
    // The current recording's telemetry is loaded already, unless its start is still queued.
    if (i == current && m_library.GetDataFile() == current) {
      fixes = m_library.GetGpsInfo();
    } else if (!m_library.ReadGpsFixes(i, fixes, error)) {
      TRACE("map trip: fixes of recording %d not read: %s\n", i, error.c_str());
      continue;
    }
    TripPart part;
    part.recording = i;
    for (size_t k = 0; k < fixes.size(); ++k) {
      const TelemetryFix& fix = fixes[k];
      if (!fix.valid || !std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) continue;
      part.points.push_back({fix.latitude, fix.longitude,
                             static_cast<int>(std::lround(fix.speedKmh)), static_cast<int>(k)});
    }
    parts.push_back(std::move(part));
  }
  m_map.ShowTrip(key, parts, current, unit);
  m_map.SetTripHint(LangStd(CHelpDialog::kIdRouteTip));
  if (m_hooks.incidents) m_map.ShowTripIncidents(PlaceIncidents(group, parts));
  m_strSentKey = key;
  m_iSentGroup = group;
  m_sentParts = std::move(parts);
  m_iSentCurrent = current;
  m_bSentKmh = kmh;
}

void CMapTrip::OnIncidentsFound(int group) {
  if (m_strSentKey.empty() || group != m_iSentGroup || !m_hooks.incidents) return;
  m_map.ShowTripIncidents(PlaceIncidents(group, m_sentParts));
}

namespace {

// The page's colour key of a kind.
const char* PageKind(IncidentKind kind) {
  switch (kind) {
    case IncidentKind::Impact:
      return "impact";
    case IncidentKind::HardBraking:
      return "braking";
    case IncidentKind::HardAcceleration:
      return "acceleration";
    case IncidentKind::Swerve:
      return "swerve";
    case IncidentKind::Locked:
      return "locked";
  }
  return "impact";
}

}  // namespace

// Each incident sits on the route point of its recording nearest to its time (found by binary
// search: the points of a part are in time order, and the parts in recording order); one in a
// recording without a usable fix is not shown on the map. A trip with more incidents than the
// page can carry shows at most kMaxMapIncidents markers: each stands for a run of incidents
// next to each other in time, at the strongest of them, its label saying how many more it holds.
std::vector<TripIncident> CMapTrip::PlaceIncidents(int group,
                                                   const std::vector<TripPart>& parts) const {
  const auto& files = m_library.GetFiles();
  return PlaceTripIncidents(
      m_hooks.incidents(group), parts,
      [&](int recording) {
        return recording >= 0 && recording < static_cast<int>(files.size())
                   ? GpsRateOf(files[recording].info)
                   : -1;
      },
      m_hooks.kindName);
}

std::vector<TripIncident> PlaceTripIncidents(
    const std::vector<Incident>& incidents, const std::vector<TripPart>& parts,
    const std::function<double(int recording)>& gpsRate,
    const std::function<std::string(const Incident& incident)>& kindName) {
  constexpr size_t kMaxMapIncidents = CMapTrip::kMaxMapIncidents;
  const size_t perMarker = (incidents.size() + kMaxMapIncidents - 1) / kMaxMapIncidents;
  std::vector<TripIncident> placed;
  placed.reserve(std::min(incidents.size(), kMaxMapIncidents));
  for (size_t from = 0; from < incidents.size(); from += perMarker) {
    const size_t to = std::min(incidents.size(), from + perMarker);
    const Incident* strongest = nullptr;
    for (size_t i = from; i < to; ++i)
      if (!strongest || incidents[i].dblStrength > strongest->dblStrength)
        strongest = &incidents[i];
    const Incident& incident = *strongest;
    auto part =
        std::lower_bound(parts.begin(), parts.end(), incident.iRecording,
                         [](const TripPart& p, int recording) { return p.recording < recording; });
    const double rate = gpsRate(incident.iRecording);
    if (part == parts.end() || part->recording != incident.iRecording || part->points.empty() ||
        rate < 0)
      continue;
    const double wanted = rate > 0 ? incident.llMs * rate / 1000.0 : 0;
    const std::vector<TripPoint>& points = part->points;
    auto after = std::lower_bound(points.begin(), points.end(), wanted,
                                  [](const TripPoint& p, double fix) { return p.fix < fix; });
    // The nearer of the points either side; the earlier one when both are as near.
    const TripPoint* best = after == points.end() ? &points.back() : &*after;
    if (after != points.begin() &&
        std::fabs((after - 1)->fix - wanted) <= std::fabs(best->fix - wanted))
      best = &*(after - 1);
    TripIncident t;
    t.latitude = best->latitude;
    t.longitude = best->longitude;
    t.recording = incident.iRecording;
    t.fix = best->fix;
    t.kind = PageKind(incident.kind);
    t.label = kindName ? kindName(incident) : t.kind;
    if (to - from > 1) t.label += " (+" + std::to_string(to - from - 1) + ")";
    placed.push_back(std::move(t));
  }
  return placed;
}

void CMapTrip::Seek(int file, int fix) {
  const auto& files = m_library.GetFiles();
  if (file < 0 || file >= static_cast<int>(files.size()) || !m_hooks.play) return;
  const double rate = GpsRateOf(files[file].info);
  // The reverse of PlaceIncidents: fix 25 at 10 fixes a second is 2500 ms; without a rate playback
  // starts at 0.
  const long long ms = rate > 0 ? std::llround(fix * 1000.0 / rate) : 0;
  TRACE("map trip: route clicked at recording %d, fix %d (%lld ms)\n", file, fix, ms);
  m_hooks.play(file, ms);
}
