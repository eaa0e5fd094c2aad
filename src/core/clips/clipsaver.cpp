#include "core/clips/clipsaver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/library/tripincidents.h"
#include "core/library/fileoperations.h"
#include "core/library/gpxwriter.h"
#include "core/library/trackcsv.h"
#include "core/library/trackexport.h"
#include "core/library/trackformat.h"
#include "core/library/trackwriter.h"
#include "core/trace.h"

namespace {

// One piece of the clip with its telemetry and where it lies on the clip's timeline.
struct PieceData {
  ClipPiece piece;
  int64_t llClipOffsetMs = 0;
  RecordingTelemetry telemetry;
  bool bHasClock = false;
  int64_t llClockMs = 0;  // UTC of the recording's time 0, in ms since 1970
  std::string strName;
};

// The recording's clock: its first dated fix gives UTC of time 0 (its whole second less its
// media time); without one, the start time the reader found.
void FindClock(const _IMAGEFILES& file, PieceData& d) {
  for (const TelemetryFix& fix : d.telemetry.fixes) {
    if (!fix.valid || !HasUtc(fix)) continue;
    const int64_t second = fix.utcMs >= 0 ? fix.utcMs / 1000 : -((999 - fix.utcMs) / 1000);
    d.bHasClock = true;
    d.llClockMs = second * 1000 - fix.timeMs;
    return;
  }
  if (file.info.tmBegin != 0) {
    d.bHasClock = true;
    d.llClockMs = file.info.tmBegin * 1000;
  }
}

// "2026-06-12T08:30:16.500Z".
void AppendUtcMs(std::string& out, int64_t ms) {
  int64_t seconds = ms / 1000, rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  std::string whole;
  if (!AppendUtcIso8601(whole, seconds)) return;
  whole.pop_back();  // the Z
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%03dZ", static_cast<int>(rest));
  out += whole + frac;
}

std::string GpxText(const std::vector<PieceData>& pieces, const std::string& title,
                    size_t& points) {
  std::string out;
  CGpxWriter gpx;
  gpx.Begin(out, title);
  std::string time;
  for (const PieceData& d : pieces) {
    out += "    <trkseg>\n";
    for (size_t i = 0; i < d.telemetry.fixes.size(); ++i) {
      const int64_t ms = d.telemetry.fixes[i].timeMs;
      if (ms < d.piece.llFromMs || ms >= d.piece.llToMs) continue;
      const TrackPoint p = MakeTrackPoint(d.telemetry.fixes[i], i);
      if (!p.valid) continue;
      time.clear();
      if (d.bHasClock) AppendUtcMs(time, d.llClockMs + ms);
      AppendGpxPoint(out, p, time);
      ++points;
    }
    out += "    </trkseg>\n";
  }
  gpx.End(out);
  return out;
}

// RFC 4180 table: clip time, UTC, recording, its own time, the three axes in g.
std::string CsvText(const std::vector<PieceData>& pieces, size_t& samples) {
  std::string out = "clip_s,utc,recording,recording_ms,x_g,y_g,z_g\r\n";
  for (const PieceData& d : pieces) {
    const RecordingTelemetry& t = d.telemetry;
    if (t.samples.empty()) continue;
    for (size_t i = 0; i < t.samples.size(); ++i) {
      const int64_t ms = t.samples[i].timeMs;
      if (ms < d.piece.llFromMs || ms >= d.piece.llToMs) continue;
      AppendFixed(out, (d.llClipOffsetMs + ms - d.piece.llFromMs) / 1000.0, 3);
      out += ',';
      if (d.bHasClock) AppendUtcMs(out, d.llClockMs + ms);
      out += ',';
      out += CTrackCsv::Field(d.strName);
      out += ',';
      AppendInteger(out, ms);
      for (double v : {t.samples[i].x, t.samples[i].y, t.samples[i].z}) {
        out += ',';
        AppendFixed(out, v, 4);
      }
      out += "\r\n";
      ++samples;
    }
  }
  return out;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// Temporary files beside the targets, removed unless handed over.
class TempFiles {
 public:
  ~TempFiles() {
    for (const std::string& p : m_paths) ::unlink(p.c_str());
  }
  std::string Make(const std::string& target, std::string& error) {
    std::string path = CreateTempFileBeside(target, error);
    if (!path.empty()) m_paths.push_back(path);
    return path;
  }
  void Forget(const std::string& path) { std::erase(m_paths, path); }

 private:
  std::vector<std::string> m_paths;
};

}  // namespace

ClipResult SaveClip(const CVideoMountMgr& library, const ClipRequest& request,
                    const std::string& folder, IClipRemuxer& remuxer,
                    const RemuxProgress& progress) {
  return WriteClip(PlanClip(library, request), folder, remuxer, progress);
}

namespace {

// Recordings coded differently cannot share one file: the clip keeps the run of joinable
// recordings that holds the asked position, so a clip of an incident always shows it.
ClipPlan JoinablePart(const ClipPlan& whole, IClipRemuxer& remuxer, std::string& note,
                      int& firstPiece) {
  const auto& pieces = whole.pieces;
  const size_t focus = std::min(whole.iFocusPiece, pieces.size() - 1);
  size_t first = focus, last = focus;
  while (first > 0 && remuxer.CanJoin(pieces[first - 1].strPath, pieces[first].strPath)) --first;
  while (last + 1 < pieces.size() &&
         remuxer.CanJoin(pieces[last].strPath, pieces[last + 1].strPath))
    ++last;
  firstPiece = static_cast<int>(first);
  if (first == 0 && last + 1 == pieces.size()) return whole;
  auto nameOf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  if (first > 0)
    note = "the clip starts where " + nameOf(pieces[first].strPath) +
           " begins: " + nameOf(pieces[first - 1].strPath) + " is coded differently";
  if (last + 1 < pieces.size())
    note += std::string(note.empty() ? "" : "; ") + "the clip ends where " +
            nameOf(pieces[last + 1].strPath) + " begins: its picture or sound is coded differently";
  ClipPlan part = whole;
  part.pieces.assign(pieces.begin() + first, pieces.begin() + last + 1);
  part.iFocusPiece = focus - first;
  part.strBaseName =
      part.pieces[0].strBaseName.empty() ? whole.strBaseName : part.pieces[0].strBaseName;
  part.llDurationMs = 0;
  for (const ClipPiece& p : part.pieces) part.llDurationMs += p.llToMs - p.llFromMs;
  return part;
}

}  // namespace

ClipResult WriteClip(const ClipPlan& wholePlan, const std::string& folder, IClipRemuxer& remuxer,
                     const RemuxProgress& progress) {
  ClipResult result;
  if (!wholePlan.ok || wholePlan.pieces.empty()) {
    result.error = wholePlan.error.empty() ? "nothing to cut" : wholePlan.error;
    return result;
  }
  std::string joinNote;
  const ClipPlan plan = JoinablePart(wholePlan, remuxer, joinNote, result.iFirstPiece);
  result.bCutShort = plan.bCutShort;
  result.nRecordings = static_cast<int>(plan.pieces.size());
  const std::string& base = plan.strBaseName;
  result.strVideoPath = JoinPath(folder, base + ".MP4");
  result.strGpxPath = JoinPath(folder, base + ".GPX");
  result.strCsvPath = JoinPath(folder, base + ".CSV");

  TempFiles temps;
  std::string error;
  const std::string videoTemp = temps.Make(result.strVideoPath, error);
  const std::string gpxTemp = videoTemp.empty() ? "" : temps.Make(result.strGpxPath, error);
  const std::string csvTemp = gpxTemp.empty() ? "" : temps.Make(result.strCsvPath, error);
  if (csvTemp.empty()) {
    result.error = folder + ": " + error;
    return result;
  }

  std::vector<RemuxPiece> remuxPieces;
  for (const ClipPiece& p : plan.pieces) remuxPieces.push_back({p.strPath, p.llFromMs, p.llToMs});
  const RemuxResult video = remuxer.Remux(remuxPieces, videoTemp, progress);
  if (!video.ok) {
    result.error = video.error;
    TRACE("Clip %s not written: %s\n", result.strVideoPath.c_str(), video.error.c_str());
    return result;
  }
  result.llKeyFrameLeadMs = plan.pieces[0].llFromMs - video.llStartMs;
  result.llDurationMs = video.llDurationMs;
  result.bAudio = video.bAudio;
  result.strNote = joinNote;
  if (!video.strNote.empty()) result.strNote += (joinNote.empty() ? "" : "; ") + video.strNote;

  // The track and the samples cover what the video shows: from the key frame on.
  std::vector<PieceData> pieces;
  int64_t clipOffset = 0;
  result.nRecordings = std::clamp(video.nPieces, 1, static_cast<int>(plan.pieces.size()));
  for (size_t k = 0; k < static_cast<size_t>(result.nRecordings); ++k) {
    PieceData d;
    d.piece = plan.pieces[k];
    if (k == 0) d.piece.llFromMs = video.llStartMs;
    d.llClipOffsetMs = clipOffset;
    clipOffset += d.piece.llToMs - d.piece.llFromMs;
    const _IMAGEFILES& file = d.piece.file;
    d.strName = file.strFileName;
    if (!ReadRecordingTelemetry(file, d.piece.strPath, d.telemetry, error)) {
      result.error = d.piece.strPath + ": " + error;
      return result;
    }
    FindClock(file, d);
    pieces.push_back(std::move(d));
  }
  const std::string gpx = GpxText(pieces, base, result.nGpsPoints);
  const std::string csv = CsvText(pieces, result.nGsensorSamples);
  if (!WriteWhole(gpxTemp, gpx, error) || !WriteWhole(csvTemp, csv, error)) {
    result.error = folder + ": " + error;
    return result;
  }
  // The track and the table first, the video last; a failing step takes back the others.
  std::vector<std::string> committed;
  const std::pair<const std::string*, const std::string*> steps[] = {
      {&gpxTemp, &result.strGpxPath},
      {&csvTemp, &result.strCsvPath},
      {&videoTemp, &result.strVideoPath}};
  for (const auto& [temp, target] : steps) {
    temps.Forget(*temp);
    if (!CommitTempFile(*temp, *target, error)) {
      for (const std::string& done : committed) ::unlink(done.c_str());
      result.error = *target + ": " + error;
      return result;
    }
    committed.push_back(*target);
  }
  result.ok = true;
  return result;
}

std::string DescribeClipResult(const ClipResult& r) {
  if (!r.ok) return "The clip could not be saved: " + r.error;
  std::string text =
      "Clip saved: " + r.strVideoPath + " (" + FormatFixed(r.llDurationMs / 1000.0, 1) + " s";
  if (r.nRecordings > 1) text += ", joined from " + std::to_string(r.nRecordings) + " recordings";
  text += r.bAudio ? ", with sound" : ", without sound";
  text += ")";
  if (r.llKeyFrameLeadMs > 0)
    text += "; it starts at the key frame " + FormatFixed(r.llKeyFrameLeadMs / 1000.0, 1) +
            " s before the asked time";
  if (r.bCutShort) text += "; the trip is shorter than the asked span";
  if (!r.strNote.empty()) text += "; " + r.strNote;
  return text;
}
