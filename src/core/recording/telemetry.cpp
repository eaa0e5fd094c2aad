/*
 * Opens a recording, reads the requested telemetry blocks into one result and works out the rates
 * last, because a G-sensor rate the header lacks is derived from the number of samples just read.
 */
#include "core/recording/telemetry.h"

#include "core/recording/parserfile.h"
#include "core/trace.h"

void SetTelemetryRates(const VideoFileInfo& info, Telemetry& out) {
  out.dblGpsRate = GpsRateOf(info);
  out.iGsensorRange = info.abyGsensorParam[1] ? info.abyGsensorParam[1] : 8;
  out.dblGsensorRate = info.abyGsensorParam[0];
  // With byte 0 at zero, 600 samples over 60000 ms give 600 * 1000.0 / 60000 = 10 per second.
  if (out.dblGsensorRate == 0 && info.uiDurationMs > 0)
    out.dblGsensorRate = out.samples.size() * 1000.0 / info.uiDurationMs;
}

bool ReadTelemetry(const std::string& path, const std::string& fileName, const VideoFileInfo& info,
                   Telemetry& out, unsigned parts) {
  out = Telemetry{};
  CParserFile file;
  out.bOpened = file.Open(path, out.error);
  bool ok = out.bOpened;
  if (ok) {
    try {
      if (parts & kTelemetryGsensor) {
        out.gsensor = ReadGSensorBlock(file, info, out.samples);
        if (out.gsensor == TelemetryBlock::PastEnd)
          TRACE("G-Sensor  data over the size of %s\n", path.c_str());
      }
      if (parts & kTelemetryGps) {
        out.gps = ReadGpsBlock(file, fileName, info, out.fixes);
        if (out.gps == TelemetryBlock::PastEnd) TRACE("Gps data over the size of %s\n", path.c_str());
      }
    } catch (const CParserFileError& e) {
      // One block may already be filled when the other throws, so both are emptied.
      out.fixes.clear();
      out.samples.clear();
      out.error = e.what();
      ok = false;
    }
  }
  SetTelemetryRates(info, out);
  return ok;
}
