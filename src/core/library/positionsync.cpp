// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/positionsync.h"

#include <algorithm>
#include <cmath>

#include "core/library/videomountmgr.h"
#include "core/trace.h"

namespace {

double FixPeriodMs(double gpsRate) { return 1000.0 / (gpsRate > 0 ? gpsRate : 1); }

// The first fix whose time is later than ms.
std::vector<TelemetryFix>::const_iterator FirstLater(const std::vector<TelemetryFix>& fixes,
                                                     int64_t ms) {
  return std::upper_bound(fixes.begin(), fixes.end(), ms,
                          [](int64_t t, const TelemetryFix& f) { return t < f.timeMs; });
}

}  // namespace

long FixIndexAt(const std::vector<TelemetryFix>& fixes, double gpsRate, int64_t ms) {
  if (fixes.empty()) return -1;
  const double period = FixPeriodMs(gpsRate);
  const auto later = FirstLater(fixes, ms);
  if (later == fixes.begin())
    return static_cast<double>(ms) > fixes.front().timeMs - period ? 0 : -1;
  if (later == fixes.end() && static_cast<double>(ms) >= fixes.back().timeMs + period) return -1;
  return static_cast<long>(later - fixes.begin()) - 1;
}

size_t DrivenFixCount(const std::vector<TelemetryFix>& fixes, double gpsRate, int64_t ms) {
  size_t count = static_cast<size_t>(FirstLater(fixes, ms) - fixes.begin());
  if (count > 0 && (count < fixes.size() ||
                    static_cast<double>(ms) < fixes.back().timeMs + FixPeriodMs(gpsRate)))
    --count;
  return count;
}

std::vector<GeoPoint> FixPoints(const std::vector<TelemetryFix>& fixes, size_t count) {
  std::vector<GeoPoint> points;
  points.reserve(count);
  for (size_t k = 0; k < count && k < fixes.size(); ++k) {
    const TelemetryFix& fix = fixes[k];
    if (fix.valid && std::isfinite(fix.latitude) && std::isfinite(fix.longitude))
      points.push_back({fix.latitude, fix.longitude});
  }
  return points;
}

int HeadingOf(const TelemetryFix& fix) {
  return std::isfinite(fix.headingDeg) ? static_cast<int>(std::lround(fix.headingDeg)) : 0;
}

CPositionSync::CPositionSync(CVideoMountMgr& library) : m_library(library) {
  m_library.SetTelemetryListener(this);
}

void CPositionSync::AddObserver(IPositionObserver* observer) {
  if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    m_observers.push_back(observer);
}

void CPositionSync::RemoveObserver(IPositionObserver* observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                    m_observers.end());
}

void CPositionSync::Publish(const PositionNotice& notice) {
  for (IPositionObserver* observer : m_observers) observer->OnPosition(notice);
}

int CPositionSync::SyncToTime(int64_t ms, bool updateChart, bool updateMap, int sliderPos) {
  const std::vector<TelemetryFix>& fixes = m_library.GetGpsInfo();
  PositionNotice notice;
  notice.recording = m_library.GetCurrentFile();
  notice.mediaMs = ms;
  notice.chartFollows = updateChart && !m_library.GetGSensorData().empty();
  notice.mapFollows = updateMap;
  notice.sliderPos = sliderPos;
  const long index = FixIndexAt(fixes, m_library.GetGpsRate(), ms);
  if (!fixes.empty()) TRACE(" dblMs: %f\n", static_cast<double>(ms));
  if (!fixes.empty() && index < 0) {
    // Where the time lies counted in fixes, for the trace.
    const double at = std::trunc(static_cast<double>(ms) * m_library.GetGpsRate() / 1000.0);
    TRACE("iNewIdx %d/%d \n", static_cast<int>(std::clamp(at, -2147483648.0, 2147483647.0)),
          static_cast<int>(fixes.size()));
  }
  if (index >= 0 && !fixes[static_cast<size_t>(index)].valid)
    TRACE("pGpsInfo[iNewIdx].byValid %d \n", 0);
  if (index >= 0 && fixes[static_cast<size_t>(index)].valid) {
    const TelemetryFix& fix = fixes[static_cast<size_t>(index)];
    notice.fix = &fix;
    notice.fixChanged = index == 0 || index != m_iLastGpsIdx;
    m_iLastGpsIdx = index;
    // A fix shown already keeps the lamp as it is.
    notice.located =
        !notice.fixChanged || (std::isfinite(fix.latitude) && std::isfinite(fix.longitude));
    if (notice.fixChanged && !notice.located) TRACE("LatLonConvert failed \n");
    if (notice.fixChanged && notice.located && updateMap)
      TRACE("GPS %f %f \n", fix.latitude, fix.longitude);
  }
  Publish(notice);
  return notice.located ? 1 : 0;
}

int CPositionSync::DrawDrivenPath(uint32_t ms) {
  const std::vector<TelemetryFix>& fixes = m_library.GetGpsInfo();
  PositionNotice notice;
  notice.kind = PositionKind::Seek;
  notice.recording = m_library.GetCurrentFile();
  notice.mediaMs = ms;
  notice.driven = FixPoints(fixes, DrivenFixCount(fixes, m_library.GetGpsRate(), ms));
  Publish(notice);
  return 1;
}

void CPositionSync::PublishNoFix() {
  PositionNotice notice;
  notice.kind = PositionKind::NoFix;
  notice.recording = m_library.GetCurrentFile();
  Publish(notice);
}

void CPositionSync::PublishStopped() {
  PositionNotice notice;
  notice.kind = PositionKind::Stopped;
  notice.recording = m_library.GetCurrentFile();
  notice.sliderPos = 0;
  Publish(notice);
}

void CPositionSync::OnTelemetry(const TelemetryNotice& libraryNotice) {
  TelemetryNotice notice = libraryNotice;
  if (notice.kind == TelemetryNotice::Kind::Forgotten) m_iLastGpsIdx = 0;
  if (notice.kind == TelemetryNotice::Kind::Loaded) {
    notice.samples = &m_library.GetGSensorData();
    notice.track = FixPoints(m_library.GetGpsInfo(), m_library.GetGpsInfo().size());
  }
  for (IPositionObserver* observer : m_observers) observer->OnTelemetry(notice);
}
