// Reading a recording's telemetry for the exports, apart from the current recording.
#include "library/videomountmgr.h"
#include "recording/parserfile.h"
#include "recording/telemetryblocks.h"
#include "trace.h"

int CVideoMountMgr::ReadGpsFixes(int index, std::vector<GpsInfo>& fixes, std::string& error) const {
  fixes.clear();
  if (index < 0 || index >= GetFileCount()) {
    error = "no such recording";
    return 0;
  }
  const _IMAGEFILES& file = m_vecFiles[index];
  const std::string path = GetFilePath(index);
  CParserFile reader;
  if (!reader.Open(path, error)) return 0;
  try {
    if (ReadGpsBlock(reader, file.strFileName, file.info, fixes) == TelemetryBlock::PastEnd)
      TRACE("Gps data over the size of %s\n", path.c_str());
  } catch (const CParserFileError& e) {
    fixes.clear();
    error = e.what();
    return 0;
  }
  return 1;
}
