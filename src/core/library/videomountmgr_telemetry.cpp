// SPDX-License-Identifier: GPL-3.0-or-later
// The current recording's telemetry: reading it, and telling the listener what became of it.
#include "core/library/videomountmgr.h"
#include "core/recording/telemetry.h"
#include "core/trace.h"

void CVideoMountMgr::TellTelemetry(const TelemetryNotice& notice) {
  if (m_pTelemetryListener) m_pTelemetryListener->OnTelemetry(notice);
}

int CVideoMountMgr::LoadFileData(int index) {
  if (index < 0 || index >= GetFileCount()) return 0;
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
  TelemetryNotice notice;
  notice.kind = TelemetryNotice::Kind::Loaded;
  notice.opened = t.bOpened;
  notice.read = t.bOpened && ok;
  if (!t.bOpened) {
    TRACE("LoadFileData: opening %s failed\n", path.c_str());
    TRACE("%.1024s\n", t.error.c_str());
    TellTelemetry(notice);
    return 0;
  }
  if (!ok) {
    TRACE("LoadFileData: reading %s failed\n", path.c_str());
    TRACE("%.1024s\n", t.error.c_str());
    TellTelemetry(notice);
    return 0;
  }
  m_vecGSensorData = std::move(t.samples);
  m_vecGpsInfo = std::move(t.fixes);
  m_dblGpsRate = t.dblGpsRate;
  notice.gsensorRead = t.gsensor == TelemetryBlock::Read;
  notice.gsensorRange = t.iGsensorRange;
  // Without a rate or a duration the chart takes ten samples a second.
  const bool known = t.dblGsensorRate > 0 || info.uiDurationMs > 0;
  notice.chartSamplesPerMs = known ? t.dblGsensorRate / 1000.0 : 0.01;
  TellTelemetry(notice);
  return 1;
}
