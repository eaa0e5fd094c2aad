// SPDX-License-Identifier: GPL-3.0-or-later
// The current recording's telemetry: loading it into the chart and onto the map, and picking
// the fix that belongs to a playback time.
#include <algorithm>
#include <cmath>

#include "core/library/videomountmgr.h"
#include "core/recording/telemetry.h"
#include "core/trace.h"

std::vector<GeoPoint> CVideoMountMgr::FixPoints(size_t count) const {
  std::vector<GeoPoint> points;
  points.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const TelemetryFix& fix = m_vecGpsInfo[k];
    if (fix.valid && std::isfinite(fix.latitude) && std::isfinite(fix.longitude))
      points.push_back({fix.latitude, fix.longitude});
  }
  return points;
}

int CVideoMountMgr::LoadFileData(int index) {
  if (index < 0 || index >= GetFileCount()) return 0;
  if (m_pMap) {
    m_pMap->ClearDriven();
    m_pMap->ClearTrack();
  }
  m_vecGpsInfo.clear();
  m_vecGSensorData.clear();
  m_iCurFile = index;
  m_iDataFile = index;
  const VideoFileInfo& info = m_vecFiles[index].info;
  const std::string path = GetCurrentFilePath();

  // An MP4 whose GPS data is a gps0 box (no position table) is read in one piece like the
  // other containers; ReadGpsBlock decides.
  Telemetry t;
  bool ok = true;
  if (m_vecFiles[index].bTelemetryDamaged) {
    // The scan found the telemetry damaged: the recording plays without it, as if it had none
    // (reading it again through another layout would show what the scan refused).
    t.bOpened = true;
    SetTelemetryRates(info, t);
  } else {
    ok = ReadTelemetry(path, m_vecFiles[index].strFileName, info, t);
  }
  if (!t.bOpened) {
    TRACE("LoadFileData: opening %s failed\n", path.c_str());
    TRACE("%.1024s\n", t.error.c_str());
    return 0;
  }
  if (m_pGSensorCtrl) m_pGSensorCtrl->ClearData();
  if (!ok) {
    TRACE("LoadFileData: reading %s failed\n", path.c_str());
    TRACE("%.1024s\n", t.error.c_str());
    return 0;
  }
  m_vecGSensorData = std::move(t.samples);
  m_vecGpsInfo = std::move(t.fixes);
  if (t.gsensor == TelemetryBlock::Read && m_pGSensorCtrl) {
    m_pGSensorCtrl->SetRange(t.iGsensorRange, 2.0);
    m_pGSensorCtrl->ClearData();
    m_pGSensorCtrl->AddSamples(m_vecGSensorData.data(), m_vecGSensorData.size());
    m_pGSensorCtrl->UpdateTimeBase();
    // Without a rate or a duration the chart takes ten samples a second.
    const bool known = t.dblGsensorRate > 0 || info.uiDurationMs > 0;
    m_pGSensorCtrl->SetSampleRate(known ? t.dblGsensorRate / 1000.0 : 0.01);
    m_pGSensorCtrl->SetPixelsPerMs(0.01);
    // The whole recording across the chart, however wide the window (the wheel zooms in).
    m_pGSensorCtrl->SetWindowMode(kChartWholeRecording);
  }
  m_dblGpsRate = t.dblGpsRate;
  if (m_pMap) m_pMap->PlotTrack(FixPoints(m_vecGpsInfo.size()));
  return 1;
}

double CVideoMountMgr::FixPeriodMs() const {
  return 1000.0 / (m_dblGpsRate > 0 ? m_dblGpsRate : 1);
}

long CVideoMountMgr::FixIndexAt(int64_t ms) const {
  if (m_vecGpsInfo.empty()) return -1;
  // A fix holds from its own time until the next one's; the last one for one period. A time
  // less than a period before the first fix still shows it (the engine reports -1 while it has
  // no media yet).
  const double period = FixPeriodMs();
  const auto later =
      std::upper_bound(m_vecGpsInfo.begin(), m_vecGpsInfo.end(), ms,
                       [](int64_t t, const TelemetryFix& f) { return t < f.timeMs; });
  if (later == m_vecGpsInfo.begin())
    return static_cast<double>(ms) > m_vecGpsInfo.front().timeMs - period ? 0 : -1;
  if (later == m_vecGpsInfo.end() && static_cast<double>(ms) >= m_vecGpsInfo.back().timeMs + period)
    return -1;
  return static_cast<long>(later - m_vecGpsInfo.begin()) - 1;
}

void CVideoMountMgr::ResetInstruments() {
  if (m_pCompass) m_pCompass->SetImageIndex(0);
  if (m_pSpeedLabel) m_pSpeedLabel->SetSpeed(0, false);
}

int CVideoMountMgr::SyncToTime(int64_t ms, bool updateChart, bool updateMap) {
  if (updateChart && m_pGSensorCtrl && !m_vecGSensorData.empty()) {
    m_pGSensorCtrl->SetIdle(false);
    m_pGSensorCtrl->SetCurrentTime(static_cast<int>(static_cast<uint32_t>(ms)));
  }
  if (m_vecGpsInfo.empty()) {
    ResetInstruments();
    return 0;
  }
  TRACE(" dblMs: %f\n", static_cast<double>(ms));
  const long newIdx = FixIndexAt(ms);
  if (newIdx < 0) {
    // Where the time lies counted in fixes, for the trace.
    const double index = std::trunc(static_cast<double>(ms) * m_dblGpsRate / 1000.0);
    TRACE("iNewIdx %d/%d \n", static_cast<int>(std::clamp(index, -2147483648.0, 2147483647.0)),
          static_cast<int>(m_vecGpsInfo.size()));
    ResetInstruments();
    return 0;
  }
  const TelemetryFix& fix = m_vecGpsInfo[static_cast<size_t>(newIdx)];
  if (!fix.valid) {
    TRACE("pGpsInfo[iNewIdx].byValid %d \n", fix.valid ? 1 : 0);
    ResetInstruments();
    return 0;
  }
  if (newIdx != 0 && newIdx == m_iLastGpsIdx) return 1;
  m_iLastGpsIdx = newIdx;

  const int heading =
      std::isfinite(fix.headingDeg) ? static_cast<int>(std::lround(fix.headingDeg)) : 0;
  if (m_pCompass) m_pCompass->SetDirection(heading);
  if (m_pSpeedLabel) m_pSpeedLabel->SetSpeed(static_cast<int>(std::lround(fix.speedKmh)), true);
  const double latitude = fix.latitude;
  const double longitude = fix.longitude;
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    TRACE("LatLonConvert failed \n");
    return 0;
  }
  if (!updateMap || !m_pMap) return 1;
  m_pMap->MovePos(latitude, longitude, heading);
  TRACE("GPS %f %f \n", latitude, longitude);
  return 1;
}

int CVideoMountMgr::DrawDrivenPath(uint32_t ms) {
  if (m_dblGpsRate == 0) m_dblGpsRate = 1;
  if (!m_pMap) return 1;
  m_pMap->ClearDriven();
  // The fixes whose time has passed: every one before the current fix, and the last one too
  // once its own period is over.
  const auto later =
      std::upper_bound(m_vecGpsInfo.begin(), m_vecGpsInfo.end(), static_cast<int64_t>(ms),
                       [](int64_t t, const TelemetryFix& f) { return t < f.timeMs; });
  size_t count = static_cast<size_t>(later - m_vecGpsInfo.begin());
  if (count > 0 && (count < m_vecGpsInfo.size() ||
                    static_cast<double>(ms) < m_vecGpsInfo.back().timeMs + FixPeriodMs()))
    --count;
  m_pMap->PlotDriven(FixPoints(count));
  return 1;
}
