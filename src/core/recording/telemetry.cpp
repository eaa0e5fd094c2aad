// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/telemetry.h"

#include "core/recording/camerafix.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/parserfile.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/recording/telemetryreaders.h"
#include "core/trace.h"

namespace {
void SetRates(const VideoFileInfo& info, size_t samples, Telemetry& out) {
  out.dblGpsRate = GpsRateOf(info);
  out.iGsensorRange = info.abyGsensorParam[1] ? info.abyGsensorParam[1] : 8;
  out.dblGsensorRate = info.abyGsensorParam[0];
  if (out.dblGsensorRate == 0 && info.uiDurationMs > 0)
    out.dblGsensorRate = samples * 1000.0 / info.uiDurationMs;
}
}  // namespace

namespace {
// ReadCameraTelemetry over a file already opened (not open: the open failed, out.error says
// why).
bool ReadCameraTelemetryFrom(CParserFile& file, const std::string& path,
                             const std::string& fileName, const VideoFileInfo& info, Telemetry& out,
                             unsigned parts);
}  // namespace

void SetTelemetryRates(const VideoFileInfo& info, Telemetry& out) {
  SetRates(info, out.samples.size(), out);
}

bool ReadTelemetry(const std::string& path, const std::string& fileName, const VideoFileInfo& info,
                   Telemetry& out, unsigned parts) {
  if (info.uiGpsSize > 0 || info.uiGsensorSize > 0)
    return ReadCameraTelemetry(path, fileName, info, out, parts);
  // Another layout: the readers table decides, as for a probe, and the layout found reads
  // the file the probe opened, with what the probe's walk kept.
  CParserFile file;
  MediaIndex index;
  bool walked = false;
  RecordingProbe probe = ProbeRecording(path, file, index, walked);
  if (!probe.opened) {
    out = Telemetry{};
    out.error = probe.error;
    return false;
  }
  if (probe.telemetry == "camera")
    return ReadCameraTelemetryFrom(file, path, fileName, probe.info, out, parts);
  if (probe.telemetry.empty()) probe.telemetry = "none";
  if (!walked) return ReadProbedTelemetry(path, probe, out);
  return ReadProbedTelemetry(file, index, path, probe, out, false);
}

bool ReadCameraTelemetry(const std::string& path, const std::string& fileName,
                         const VideoFileInfo& info, Telemetry& out, unsigned parts) {
  CParserFile file;
  std::string error;
  if (!file.Open(path, error)) {
    out = Telemetry{};
    out.layout = "camera";
    out.error = error;
  }
  return ReadCameraTelemetryFrom(file, path, fileName, info, out, parts);
}

namespace {
bool ReadCameraTelemetryFrom(CParserFile& file, const std::string& path,
                             const std::string& fileName, const VideoFileInfo& info, Telemetry& out,
                             unsigned parts) {
  std::string error = file.IsOpen() ? std::string() : out.error;
  out = Telemetry{};
  out.layout = "camera";
  out.bOpened = file.IsOpen();
  out.error = error;
  bool ok = out.bOpened;
  std::vector<GpsInfo> fixes;
  std::vector<GSensorSample> samples;
  if (ok) {
    try {
      PreloadCameraBlocks(file, fileName, info, parts & kTelemetryGps, parts & kTelemetryGsensor);
      if (parts & kTelemetryGsensor) {
        out.gsensor = ReadGSensorBlock(file, info, samples);
        if (out.gsensor == TelemetryBlock::PastEnd)
          TRACE("G-Sensor  data over the size of %s\n", path.c_str());
      }
      if (parts & kTelemetryGps) {
        out.gps = ReadGpsBlock(file, fileName, info, fixes);
        if (out.gps == TelemetryBlock::PastEnd)
          TRACE("Gps data over the size of %s\n", path.c_str());
      }
    } catch (const CParserFileError& e) {
      fixes.clear();
      samples.clear();
      out.error = e.what();
      ok = false;
    }
  }
  SetRates(info, samples.size(), out);
  // The MP4 GPS track holds UTC; gps0 blocks hold the camera's local time.
  const bool utcTimes = HasGpsOffsetTable(fileName) && info.uiGpsCount > 0;
  out.fixes = parts & kTelemetryMotionOnly ? DecodeCameraMotion(fixes, out.dblGpsRate)
                                           : DecodeCameraFixes(fixes, utcTimes, out.dblGpsRate);
  // Without a rate or a duration the samples are taken as ten a second.
  out.samples = DecodeCameraSamples(samples, out.iGsensorRange,
                                    out.dblGsensorRate > 0 ? out.dblGsensorRate : 10);
  return ok;
}
}  // namespace
