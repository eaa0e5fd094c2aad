// Reading a recording's telemetry for the exports, apart from the current recording.
#include "core/library/videomountmgr.h"
#include "core/recording/telemetry.h"

int CVideoMountMgr::ReadGpsFixes(int index, std::vector<TelemetryFix>& fixes,
                                 std::string& error) const {
  fixes.clear();
  if (index < 0 || index >= GetFileCount()) {
    error = "no such recording";
    return 0;
  }
  const _IMAGEFILES& file = m_vecFiles[index];
  Telemetry t;
  if (!ReadTelemetry(GetFilePath(index), file.strFileName, file.info, t, kTelemetryGps)) {
    error = t.error;
    return 0;
  }
  fixes = std::move(t.fixes);
  return 1;
}
