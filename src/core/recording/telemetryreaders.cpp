// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/telemetryreaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/recording/isobox.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/tarvik3gpparser.h"
#include "core/recording/tarvikaviparser.h"
#include "core/recording/tarvikisomediaparser.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/trace.h"

namespace {

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The camera's layouts: gps0/gsen blocks, their parameters and IDIT, the AVI chunks, and the
// MP4 track of 32-byte fixes.
bool ProbeCamera(const MediaIndex& index, const std::string&) {
  return index.kind == ContainerKind::Riff || index.cameraBoxes || FifthTrackHoldsFixes(index);
}

bool ReadCamera(ReaderInput& in, Telemetry& out) {
  // ReadProbedTelemetry reads this layout with ReadTelemetry; the table entry only names it.
  (void)in;
  (void)out;
  return false;
}

// A readable recording without telemetry: nothing to read.
bool ProbeNone(const MediaIndex&, const std::string&) { return true; }
bool ReadNone(ReaderInput&, Telemetry&) { return true; }

std::unique_ptr<CTarvikVideoParser> CameraParserFor(ContainerKind kind, const std::string& path) {
  if (kind == ContainerKind::Riff) return std::make_unique<CTarvikAviParser>();
  if (EndsWithNoCase(path, ".MP4")) return std::make_unique<CTarvikMp4Parser>();
  return std::make_unique<CTarvik3gpParser>();
}

}  // namespace

const std::vector<TelemetryReader>& TelemetryReaders() {
  static const std::vector<TelemetryReader> readers = {
      {"camera", ProbeCamera, ReadCamera},
      {"freegps", ProbeFreeGps, ReadFreeGps},
      {"gpmf", ProbeGpmf, ReadGpmf},
      {"camm", ProbeCamm, ReadCamm},
      {"nmea-track", ProbeNmeaTrack, ReadNmeaTrack},
      {"nmea-box", ProbeNmeaBox, ReadNmeaBox},
      {"iso6709", ProbeIso6709, ReadIso6709},
      {"sidecar", ProbeSidecar, ReadSidecar},
      {"none", ProbeNone, ReadNone},
  };
  return readers;
}

const TelemetryReader* FindTelemetryReader(const std::string& id) {
  for (const TelemetryReader& r : TelemetryReaders())
    if (id == r.id) return &r;
  return nullptr;
}

double RateOfFixes(const std::vector<TelemetryFix>& fixes) {
  if (fixes.size() < 2) return 1;
  const int64_t span = fixes.back().timeMs - fixes.front().timeMs;
  if (span <= 0) return 1;
  return (fixes.size() - 1) * 1000.0 / static_cast<double>(span);
}

int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t UtcMsOf(int year, int month, int day, int hour, int minute, double second) {
  if (year < 1971 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || !(second >= 0 && second < 61))
    return kNoUtc;
  const int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return ((days * 24 + hour) * 60 + minute) * 60000 + std::llround(second * 1000);
}

RecordingProbe ProbeRecording(const std::string& path) {
  CParserFile file;
  MediaIndex index;
  bool walked = false;
  return ProbeRecording(path, file, index, walked);
}

RecordingProbe ProbeRecording(const std::string& path, CParserFile& file, MediaIndex& index,
                              bool& walked) {
  RecordingProbe p;
  walked = false;
  if (!file.Open(path, p.error)) {
    p.openErrno = file.OpenErrno();
    return p;
  }
  p.opened = true;
  p.fileSize = file.GetLength();
  p.modified = file.ModifiedTime();
  try {
    BuildMediaIndex(file, index);
  } catch (const CParserFileError& e) {
    p.error = e.what();
    return p;
  }
  walked = true;
  p.container = index.kind;
  if (index.kind == ContainerKind::Unknown) {
    p.error = "not a recording";
    return p;
  }
  p.creationTime = index.creationTime;
  p.info.ullFileSize = index.fileSize;
  p.info.uiDurationMs = index.DurationMs();
  p.info.tsDuration = p.info.uiDurationMs / 1000;
  if (const MediaTrack* v = index.VideoTrack()) {
    p.info.usWidth = v->width;
    p.info.usHeight = v->height;
  }

  if (ProbeCamera(index, path)) {
    std::unique_ptr<CTarvikVideoParser> parser = CameraParserFor(index.kind, path);
    VideoFileInfo info{};
    parser->SetVideoInfo(&info);
    p.cameraRan = true;
    p.cameraResult = parser->LoadFromOpenFile(file, path);
    if (info.usWidth && info.usHeight && info.uiDurationMs) {
      p.info = info;
      p.cameraStart = info.tmBegin;
    }
    if (info.uiGpsSize > 0 || info.uiGsensorSize > 0) p.telemetry = "camera";
  }
  const bool readable = p.info.usWidth && p.info.usHeight && p.info.uiDurationMs;
  if (!readable) {
    p.telemetry.clear();
    p.error = "not a readable recording";
    return p;
  }
  if (!p.telemetry.empty()) return p;
  // The first reader whose probe takes the recording and whose first samples hold telemetry (a
  // text track may hold subtitles, a metadata track another maker's payload); the first timed
  // fix it finds gives the start time.
  for (const TelemetryReader& r : TelemetryReaders()) {
    if (std::strcmp(r.id, "camera") == 0) continue;
    bool takes = r.probe(index, path);
    // GPS blocks in mdat without their list: a look at the first steps of mdat finds them.
    if (!takes && std::strcmp(r.id, "freegps") == 0)
      takes = FreeGpsScanFinds(file, index, kFreeGpsScanProbes);
    if (!takes) continue;
    if (std::strcmp(r.id, "none") == 0) {
      p.telemetry = r.id;
      break;
    }
    Telemetry t;
    if (!ReadWith(r, file, index, path, true, t) || (t.fixes.empty() && t.samples.empty()))
      continue;
    p.telemetry = r.id;
    for (const TelemetryFix& f : t.fixes)
      if (HasUtc(f)) {
        p.firstUtcMs = f.utcMs;
        p.firstUtcMediaMs = f.timeMs;
        break;
      }
    break;
  }
  return p;
}

bool ReadProbedTelemetry(const std::string& path, const RecordingProbe& probe, Telemetry& out,
                         bool firstTimedFixOnly) {
  if (probe.telemetry == "camera") {
    const bool ok = ReadCameraTelemetry(path, path, probe.info, out);
    out.layout = "camera";
    return ok;
  }
  out = Telemetry{};
  out.layout = probe.telemetry;
  const TelemetryReader* reader = FindTelemetryReader(probe.telemetry);
  if (!reader) {
    out.error = probe.error.empty() ? "not a readable recording" : probe.error;
    return false;
  }
  CParserFile file;
  out.bOpened = file.Open(path, out.error);
  if (!out.bOpened) return false;
  MediaIndex index;
  try {
    BuildMediaIndex(file, index);
  } catch (const CParserFileError& e) {
    out.error = e.what();
    return false;
  }
  return ReadProbedTelemetry(file, index, path, probe, out, firstTimedFixOnly);
}

bool ReadProbedTelemetry(CParserFile& file, const MediaIndex& index, const std::string& path,
                         const RecordingProbe& probe, Telemetry& out, bool firstTimedFixOnly) {
  out = Telemetry{};
  out.layout = probe.telemetry;
  const TelemetryReader* reader = FindTelemetryReader(probe.telemetry);
  if (!reader) {
    out.error = probe.error.empty() ? "not a readable recording" : probe.error;
    return false;
  }
  out.bOpened = true;
  const bool ok = ReadWith(*reader, file, index, path, firstTimedFixOnly, out);
  // One position for the whole recording (a pin, no track): it holds from start to end.
  if (out.fixes.size() == 1 && probe.info.uiDurationMs > 0)
    out.dblGpsRate = 1000.0 / std::max<uint32_t>(probe.info.uiDurationMs, 1000);
  return ok;
}

bool ReadWith(const TelemetryReader& reader, CParserFile& file, const MediaIndex& index,
              const std::string& path, bool firstTimedFixOnly, Telemetry& out) {
  out.layout = reader.id;
  out.bOpened = true;
  bool ok = false;
  try {
    ReaderInput in{file, index, path, firstTimedFixOnly};
    ok = reader.read(in, out);
  } catch (const CParserFileError& e) {
    out.error = e.what();
    ok = false;
  }
  if (!ok) {
    out.fixes.clear();
    out.samples.clear();
  }
  std::stable_sort(
      out.fixes.begin(), out.fixes.end(),
      [](const TelemetryFix& a, const TelemetryFix& b) { return a.timeMs < b.timeMs; });
  out.dblGpsRate = RateOfFixes(out.fixes);
  out.gps = out.fixes.empty() ? TelemetryBlock::Absent : TelemetryBlock::Read;
  out.gsensor = out.samples.empty() ? TelemetryBlock::Absent : TelemetryBlock::Read;
  if (out.samples.size() >= 2) {
    const int64_t span = out.samples.back().timeMs - out.samples.front().timeMs;
    out.dblGsensorRate = span > 0 ? (out.samples.size() - 1) * 1000.0 / span : 0;
  }
  return ok;
}
