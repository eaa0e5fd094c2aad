// SPDX-License-Identifier: GPL-3.0-or-later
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
  // A moment filmed on several channels takes its track from the file that has one.
  std::string path, fileName;
  VideoFileInfo info{};
  GetTelemetrySource(index, path, fileName, info);
  Telemetry t;
  if (!ReadTelemetry(path, fileName, info, t, kTelemetryGps)) {
    error = t.error;
    return 0;
  }
  fixes = std::move(t.fixes);
  return 1;
}
