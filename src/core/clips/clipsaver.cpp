#include "core/clips/clipsaver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/clips/cliptelemetry.h"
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

bool WriteWhole(const std::string& path, const std::string& text, std::string& error,
                int mode = O_TRUNC) {
  const int fd = ::open(path.c_str(), O_WRONLY | mode | O_CLOEXEC);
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

// The parts of one clip (MP4, GPX, CSV), hidden beside their targets, each locked for as long
// as this writer lives: a part nobody locks was left by a writer that was killed, and the next
// writer of that name removes it. Parts not handed over are removed.
class ClipParts {
 public:
  ClipParts() = default;
  ClipParts(const ClipParts&) = delete;
  ClipParts& operator=(const ClipParts&) = delete;
  ~ClipParts() {
    for (Part& p : m_parts) {
      if (!p.path.empty()) ::unlink(p.path.c_str());
      if (p.lock >= 0) ::close(p.lock);
    }
  }
  bool Add(const std::string& target, std::string& error) {
    Part p;
    p.path = CreateTempFileBeside(target, error);
    if (p.path.empty()) return false;
    p.lock = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (p.lock >= 0) ::flock(p.lock, LOCK_EX | LOCK_NB);
    m_parts.push_back(std::move(p));
    return true;
  }
  const std::string& Path(size_t i) const { return m_parts[i].path; }
  // Starts writing what part i holds so far to disk, without waiting for it.
  void StartWriteBack(size_t i) const {
    if (m_parts[i].lock >= 0) ::sync_file_range(m_parts[i].lock, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  // Puts every part under its target: all flushed to disk first, then renamed, the track and
  // the table before the video, the folder flushed once at the end. A failing step takes back
  // the targets already renamed.
  bool Commit(const std::string* targets, const std::string& folder, std::string& error) {
    for (size_t i = 0; i < m_parts.size(); ++i)
      if (m_parts[i].lock < 0 || ::fsync(m_parts[i].lock) != 0) {
        error = targets[i] + ": " + std::strerror(m_parts[i].lock < 0 ? EBADF : errno);
        return false;
      }
    std::vector<std::string> committed;
    for (size_t i = m_parts.size(); i-- > 0;) {
      if (::rename(m_parts[i].path.c_str(), targets[i].c_str()) != 0) {
        error = targets[i] + ": " + std::strerror(errno);
        for (const std::string& done : committed) ::unlink(done.c_str());
        return false;
      }
      m_parts[i].path.clear();
      committed.push_back(targets[i]);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

 private:
  struct Part {
    std::string path;
    int lock = -1;
  };
  std::vector<Part> m_parts;
};

// Held while a writer looks for others writing the same names and claims its parts, so two
// writers starting together cannot both take one name. Where the folder cannot be locked (some
// network and FUSE file systems) the parts' own locks are all there is.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd >= 0)
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int m_fd;
};

const char* const kExtensions[] = {".MP4", ".GPX", ".CSV"};
constexpr int kMaxSameName = 9;

// Claims the clip's names in folder: base, or when another writer is writing that one now,
// base_2, base_3, ... Stale parts of the name taken are removed. The name taken, or empty
// with the reason in error.
std::string ClaimClipName(const std::string& folder, const std::string& base, ClipParts& parts,
                          std::string& error) {
  FolderLock lock(folder);
  for (int n = 1; n <= kMaxSameName; ++n) {
    const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
    int live = 0;
    bool taken = false;
    for (const char* ext : kExtensions) {
      const std::string target = JoinPath(folder, name + ext);
      RemoveStalePartFiles(target, &live);
      // Another writer's finished clip of an alternative name is not replaced.
      struct stat st {};
      if (n > 1 && ::lstat(target.c_str(), &st) == 0) taken = true;
    }
    if (live > 0 || taken) continue;
    for (const char* ext : kExtensions)
      if (!parts.Add(JoinPath(folder, name + ext), error)) return {};
    return name;
  }
  error = "other clips of the name " + base + " are being written";
  return {};
}

}  // namespace

ClipResult SaveClip(const CVideoMountMgr& library, const ClipRequest& request,
                    const std::string& folder, IClipRemuxer& remuxer,
                    const RemuxProgress& progress) {
  return WriteClip(PlanClip(library, request), folder, remuxer, progress);
}

ClipResult WriteClip(const ClipPlan& plan, const std::string& folder, IClipRemuxer& remuxer,
                     const RemuxProgress& progress) {
  ClipResult result;
  if (!plan.ok || plan.pieces.empty()) {
    result.error = plan.error.empty() ? "nothing to cut" : plan.error;
    return result;
  }
  result.bCutShort = plan.bCutShort;
  std::vector<RemuxPiece> remuxPieces;
  for (const ClipPiece& p : plan.pieces) remuxPieces.push_back({p.strPath, p.llFromMs, p.llToMs});
  const RemuxRun run = remuxer.Open(remuxPieces, plan.iFocusPiece);
  if (!run.ok) {
    result.error = run.error;
    return result;
  }
  const size_t firstPiece = std::min<size_t>(run.iFirstPiece, plan.pieces.size() - 1);
  const size_t nPieces = std::clamp<size_t>(run.nPieces, 1, plan.pieces.size() - firstPiece);
  result.iFirstPiece = static_cast<int>(firstPiece);
  result.nRecordings = static_cast<int>(nPieces);
  result.bAudio = run.bAudio;
  // Named after the recording and time the clip starts at.
  const std::string& wanted = plan.pieces[firstPiece].strBaseName.empty()
                                  ? plan.strBaseName
                                  : plan.pieces[firstPiece].strBaseName;
  ClipParts parts;
  std::string error;
  const std::string name = ClaimClipName(folder, wanted, parts, error);
  if (name.empty()) {
    result.error = folder + ": " + error;
    return result;
  }
  result.strVideoPath = JoinPath(folder, name + kExtensions[0]);
  result.strGpxPath = JoinPath(folder, name + kExtensions[1]);
  result.strCsvPath = JoinPath(folder, name + kExtensions[2]);
  auto note = [&](const std::string& text) {
    if (!text.empty()) result.strNote += (result.strNote.empty() ? "" : "; ") + text;
  };
  auto nameOf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  if (name != wanted)
    note("another clip of the same name is being written, so this one is saved as " +
         nameOf(result.strVideoPath));
  if (firstPiece > 0)
    note("the clip starts where " + nameOf(plan.pieces[firstPiece].strPath) +
         " begins: " + nameOf(plan.pieces[firstPiece - 1].strPath) + " cannot be joined to it (" +
         run.strNotJoinedBefore + ")");
  if (firstPiece + nPieces < plan.pieces.size())
    note("the clip ends where " + nameOf(plan.pieces[firstPiece + nPieces].strPath) +
         " begins: it cannot be joined (" + run.strNotJoinedAfter + ")");
  note(run.strNote);

  // The video goes to disk while it is made: the flush before the commit has little left.
  int polls = 0;
  const RemuxProgress writing = [&](double done) {
    if (++polls % 8 == 0) parts.StartWriteBack(0);
    return !progress || progress(done);
  };
  const RemuxResult video = remuxer.Write(parts.Path(0), writing);
  if (!video.ok) {
    result.error = video.error;
    TRACE("Clip %s not written: %s\n", result.strVideoPath.c_str(), video.error.c_str());
    return result;
  }
  result.llKeyFrameLeadMs =
      std::max<int64_t>(0, plan.pieces[firstPiece].llFromMs - video.llStartMs);
  result.llDurationMs = video.llDurationMs;

  // The track and the samples cover what the video shows: from the key frame on.
  std::vector<PieceData> pieces;
  for (size_t k = 0; k < nPieces; ++k) {
    PieceData d;
    d.piece = plan.pieces[firstPiece + k];
    if (k < video.written.size()) {
      d.piece.llFromMs = video.written[k].llOwnFromMs;
      d.piece.llToMs =
          std::min(d.piece.llToMs, std::max(d.piece.llFromMs, video.written[k].llOwnToMs));
      d.llClipOffsetMs = video.written[k].llClipAtMs;
    }
    const _IMAGEFILES& file = d.piece.file;
    d.strName = file.strFileName;
    if (!ReadRecordingTelemetry(file, d.piece.strPath, d.telemetry, error)) {
      result.error = d.piece.strPath + ": " + error;
      return result;
    }
    FindClock(file, d);
    pieces.push_back(std::move(d));
  }
  const std::string gpx = GpxText(pieces, name, result.nGpsPoints);
  const std::string csv = CsvText(pieces, result.nGsensorSamples);
  // The clip carries its own telemetry too, after its media data.
  std::vector<ClipTelemetrySpan> spans;
  for (const PieceData& d : pieces)
    spans.push_back({&d.telemetry, d.piece.llFromMs, d.piece.llToMs, d.llClipOffsetMs});
  const std::string boxes = CameraTelemetryBoxes(spans, result.llDurationMs);
  if (!WriteWhole(parts.Path(1), gpx, error) || !WriteWhole(parts.Path(2), csv, error) ||
      !WriteWhole(parts.Path(0), boxes, error, O_APPEND)) {
    result.error = folder + ": " + error;
    return result;
  }
  // The last word of the one who asked for it: a clip cancelled now leaves nothing either.
  if (progress && !progress(1.0)) {
    result.error = "cancelled";
    return result;
  }
  const std::string targets[] = {result.strVideoPath, result.strGpxPath, result.strCsvPath};
  if (!parts.Commit(targets, folder, error)) {
    result.error = error;
    return result;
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
  if (r.llKeyFrameLeadMs >= 50)  // shown to a tenth of a second: no "0.0 s before"
    text += "; it starts at the key frame " + FormatFixed(r.llKeyFrameLeadMs / 1000.0, 1) +
            " s before the asked time";
  if (r.bCutShort) text += "; the trip is shorter than the asked span";
  if (!r.strNote.empty()) text += "; " + r.strNote;
  return text;
}
