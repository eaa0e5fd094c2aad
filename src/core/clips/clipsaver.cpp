// SPDX-License-Identifier: GPL-3.0-or-later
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
  // Division rounds towards zero, so a time before 1970 leaves a negative rest: -1 ms gives 0 s
  // and -1, turned here into second -1 and 999 ms.
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  std::string whole;
  // Nothing is appended when the seconds cannot be written, so the caller's time stays empty.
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
  // Gives up part i: it is removed now and not committed.
  void Drop(size_t i) {
    Part& p = m_parts[i];
    if (!p.path.empty()) ::unlink(p.path.c_str());
    if (p.lock >= 0) ::close(p.lock);
    p.path.clear();
    p.lock = -1;
    p.dropped = true;
  }
  // Starts writing what part i holds so far to disk, without waiting for it.
  void StartWriteBack(size_t i) const {
    if (m_parts[i].lock >= 0) ::sync_file_range(m_parts[i].lock, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  // Puts every part under its target: all flushed to disk first, then renamed, the track and
  // the table before the video, the folder flushed once at the end. A failing step takes back
  // the targets already renamed.
  bool Commit(const std::string* targets, const std::string& folder, std::string& error) {
    for (size_t i = 0; i < m_parts.size(); ++i)
      if (!m_parts[i].dropped && (m_parts[i].lock < 0 || ::fsync(m_parts[i].lock) != 0)) {
        error = targets[i] + ": " + std::strerror(m_parts[i].lock < 0 ? EBADF : errno);
        return false;
      }
    std::vector<std::string> committed;
    for (size_t i = m_parts.size(); i-- > 0;) {
      if (m_parts[i].dropped) continue;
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
    bool dropped = false;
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

constexpr int kMaxSameName = 9;

// What follows the clip's name in its files: one video per channel ("_R.MP4" for a channel
// of a moment several cameras filmed, ".MP4" for a single camera's), then the track and the
// table.
std::vector<std::string> ClipSuffixes(const std::vector<ClipChannel>& channels) {
  std::vector<std::string> suffixes;
  for (const ClipChannel& c : channels) {
    std::string suffix;
    if (c.cLetter) suffix.append(1, '_').append(1, c.cLetter);
    suffixes.push_back(suffix.append(".MP4"));
  }
  suffixes.push_back(".GPX");
  suffixes.push_back(".CSV");
  return suffixes;
}

// Claims the clip's names in folder: base, or when another writer is writing that one now,
// base_2, base_3, ... Stale parts of the name taken are removed. The name taken, or empty
// with the reason in error.
std::string ClaimClipName(const std::string& folder, const std::string& base,
                          const std::vector<std::string>& suffixes, ClipParts& parts,
                          std::string& error) {
  FolderLock lock(folder);
  for (int n = 1; n <= kMaxSameName; ++n) {
    const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
    int live = 0;
    bool taken = false;
    for (const std::string& suffix : suffixes) {
      const std::string target = JoinPath(folder, name + suffix);
      RemoveStalePartFiles(target, &live);
      // Another writer's finished clip of an alternative name is not replaced.
      struct stat st {};
      if (n > 1 && ::lstat(target.c_str(), &st) == 0) taken = true;
    }
    if (live > 0 || taken) continue;
    for (const std::string& suffix : suffixes)
      if (!parts.Add(JoinPath(folder, name + suffix), error)) return {};
    return name;
  }
  error = "other clips of the name " + base + " are being written";
  return {};
}

// The pieces of [first, first + count) around focus whose recordings have channel, as a run
// that follows on: [runFirst, runFirst + runCount); runCount 0 when focus has none.
void ChannelRun(const ClipPlan& plan, size_t first, size_t count, size_t focus,
                const ClipChannel& channel, size_t& runFirst, size_t& runCount) {
  runFirst = focus;
  runCount = 0;
  if (focus < first || focus >= first + count || ChannelPath(plan.pieces[focus], channel).empty())
    return;
  size_t end = focus + 1;
  while (runFirst > first && !ChannelPath(plan.pieces[runFirst - 1], channel).empty()) --runFirst;
  while (end < first + count && !ChannelPath(plan.pieces[end], channel).empty()) ++end;
  runCount = end - runFirst;
}

const char* ChannelWord(const ClipChannel& c) {
  const char* name = c.bOwn && c.channel == Channel::None ? "front" : ChannelName(c.channel);
  return name ? name : "front";
}

}  // namespace

// A failed plan is passed on as it is; WriteClip turns its error into the result's.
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
  // A plan made without channels is one of the recording's own file.
  const std::vector<ClipChannel> channels =
      plan.channels.empty() ? std::vector<ClipChannel>{ClipChannel{}} : plan.channels;
  result.bCutShort = plan.bCutShort;
  // The first channel's run decides the clip's span; the others follow it.
  size_t leadFirst = 0, leadCount = 0;
  ChannelRun(plan, 0, plan.pieces.size(), plan.iFocusPiece, channels[0], leadFirst, leadCount);
  if (leadCount == 0) {
    result.error = "nothing to cut: the recording has no " + std::string(ChannelWord(channels[0])) +
                   " channel";
    return result;
  }
  std::vector<RemuxPiece> remuxPieces;
  for (size_t k = leadFirst; k < leadFirst + leadCount; ++k) {
    const ClipPiece& p = plan.pieces[k];
    remuxPieces.push_back({ChannelPath(p, channels[0]), p.llFromMs, p.llToMs});
  }
  const RemuxRun run = remuxer.Open(remuxPieces, plan.iFocusPiece - leadFirst);
  if (!run.ok) {
    result.error = run.error;
    return result;
  }
  const size_t firstPiece = std::min<size_t>(
      leadFirst + static_cast<size_t>(std::max(run.iFirstPiece, 0)), leadFirst + leadCount - 1);
  const size_t nPieces = std::clamp<size_t>(run.nPieces, 1, leadFirst + leadCount - firstPiece);
  result.iFirstPiece = static_cast<int>(firstPiece);
  result.nRecordings = static_cast<int>(nPieces);
  result.bAudio = run.bAudio;
  result.iSoundNotJoined = run.iSoundNotJoined;
  // Named after the recording and time the clip starts at.
  const std::string& wanted = plan.pieces[firstPiece].strBaseName.empty()
                                  ? plan.strBaseName
                                  : plan.pieces[firstPiece].strBaseName;
  const std::vector<std::string> suffixes = ClipSuffixes(channels);
  const size_t gpxPart = channels.size(), csvPart = channels.size() + 1;
  ClipParts parts;
  std::string error;
  const std::string name = ClaimClipName(folder, wanted, suffixes, parts, error);
  if (name.empty()) {
    result.error = folder + ": " + error;
    return result;
  }
  result.strVideoPath = JoinPath(folder, name + suffixes[0]);
  result.strGpxPath = JoinPath(folder, name + suffixes[gpxPart]);
  result.strCsvPath = JoinPath(folder, name + suffixes[csvPart]);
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

  // The videos go to disk while they are made: the flush before the commit has little left.
  // Each channel has its share of the progress.
  bool stopped = false;
  auto writing = [&](size_t channel) -> RemuxProgress {
    return [&, channel, polls = 0](double done) mutable {
      if (++polls % 8 == 0) parts.StartWriteBack(channel);
      const bool go =
          !progress || progress((channel + done) / static_cast<double>(channels.size()));
      if (!go) stopped = true;
      return go;
    };
  };
  const RemuxResult video = remuxer.Write(parts.Path(0), writing(0));
  if (!video.ok) {
    result.error = video.error;
    TRACE("Clip %s not written: %s\n", result.strVideoPath.c_str(), video.error.c_str());
    return result;
  }
  result.llKeyFrameLeadMs =
      std::max<int64_t>(0, plan.pieces[firstPiece].llFromMs - video.llStartMs);
  result.llDurationMs = video.llDurationMs;
  result.channels.push_back({ChannelWord(channels[0]), result.strVideoPath, video.llDurationMs});

  // The span of each piece the first video shows: from its key frame on.
  std::vector<ClipPiece> shown;
  std::vector<int64_t> clipAt;
  for (size_t k = 0; k < nPieces; ++k) {
    ClipPiece piece = plan.pieces[firstPiece + k];
    int64_t at = 0;
    if (k < video.written.size()) {
      piece.llFromMs = video.written[k].llOwnFromMs;
      piece.llToMs = std::min(piece.llToMs, std::max(piece.llFromMs, video.written[k].llOwnToMs));
      at = video.written[k].llClipAtMs;
    }
    shown.push_back(std::move(piece));
    clipAt.push_back(at);
  }

  // The other channels of the moment over the same span. One that cannot be cut is left out
  // and said, the others are kept.
  std::vector<bool> written(channels.size(), false);
  std::vector<int64_t> durations(channels.size(), 0);
  written[0] = true;
  durations[0] = video.llDurationMs;
  const size_t focus = std::clamp(plan.iFocusPiece, firstPiece, firstPiece + nPieces - 1);
  for (size_t c = 1; c < channels.size(); ++c) {
    const std::string word = ChannelWord(channels[c]);
    size_t from = 0, count = 0;
    ChannelRun(plan, firstPiece, nPieces, focus, channels[c], from, count);
    std::vector<RemuxPiece> pieces;
    for (size_t k = from; k < from + count; ++k) {
      const ClipPiece& p = shown[k - firstPiece];
      pieces.push_back({ChannelPath(p, channels[c]), p.llFromMs, p.llToMs});
    }
    std::string why;
    if (pieces.empty()) {
      why = "no file of it";
    } else if (const RemuxRun other = remuxer.Open(pieces, focus - from); !other.ok) {
      why = other.error;
    } else {
      const RemuxResult r = remuxer.Write(parts.Path(c), writing(c));
      if (stopped) {
        result.error = "cancelled";
        return result;
      }
      if (!r.ok) {
        why = r.error;
      } else {
        written[c] = true;
        durations[c] = r.llDurationMs;
        result.channels.push_back({word, JoinPath(folder, name + suffixes[c]), r.llDurationMs});
        if (static_cast<size_t>(other.nPieces) < nPieces)
          note("the " + word + " channel holds " + std::to_string(other.nPieces) + " of the " +
               std::to_string(nPieces) + " recordings");
      }
    }
    if (!written[c]) {
      parts.Drop(c);
      note("the " + word + " channel is left out: " + why);
    }
  }

  // The track and the samples cover what the first video shows.
  std::vector<PieceData> pieces;
  for (size_t k = 0; k < nPieces; ++k) {
    PieceData d;
    d.piece = shown[k];
    d.llClipOffsetMs = clipAt[k];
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
  // Every video carries the clip's telemetry too, after its media data.
  std::vector<ClipTelemetrySpan> spans;
  for (const PieceData& d : pieces)
    spans.push_back({&d.telemetry, d.piece.llFromMs, d.piece.llToMs, d.llClipOffsetMs});
  if (!WriteWhole(parts.Path(gpxPart), gpx, error) ||
      !WriteWhole(parts.Path(csvPart), csv, error)) {
    result.error = folder + ": " + error;
    return result;
  }
  for (size_t c = 0; c < channels.size(); ++c)
    if (written[c] &&
        !WriteWhole(parts.Path(c), CameraTelemetryBoxes(spans, durations[c]), error, O_APPEND)) {
      result.error = folder + ": " + error;
      return result;
    }
  // The last word of the one who asked for it: a clip cancelled now leaves nothing either.
  if (progress && !progress(1.0)) {
    result.error = "cancelled";
    return result;
  }
  std::vector<std::string> targets;
  for (const std::string& suffix : suffixes) targets.push_back(JoinPath(folder, name + suffix));
  if (!parts.Commit(targets.data(), folder, error)) {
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
  for (size_t c = 1; c < r.channels.size(); ++c)
    text += "; the " + r.channels[c].strChannel + " channel: " + r.channels[c].strVideoPath + " (" +
            FormatFixed(r.channels[c].llDurationMs / 1000.0, 1) + " s)";
  if (!r.strNote.empty()) text += "; " + r.strNote;
  return text;
}
