// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/trackexport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/library/fileoperations.h"
#include "core/library/gpxwriter.h"
#include "core/library/kml.h"
#include "core/library/trackcsv.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/recording/telemetryblocks.h"
#include "core/recording/timeutil.h"
#include "core/trace.h"

namespace {

// Text is handed to the file in pieces of about this size: a 2-hour trip as GPX is some
// 20 MB, which need not sit in memory whole.
constexpr size_t kFlushSize = 1 << 20;

// Drops the last four characters without looking for a dot, so FILE0001.MP4 gives FILE0001; a name
// of four characters or fewer is kept whole.
std::string Stem(const std::string& name) {
  return name.size() > 4 ? name.substr(0, name.size() - 4) : name;
}

// The caller must have checked the range, since both ends are indexed directly. A trip of three
// reads like "FILE0001.MP4 - FILE0003.MP4", a single recording gives just its name.
std::string Title(const CVideoMountMgr& library, int first, int count) {
  const auto& files = library.GetFiles();
  std::string title = files[first].strFileName;
  if (count > 1) title += " - " + files[first + count - 1].strFileName;
  return title;
}

// Writes all of text to fd; false with the reason in error.
bool WriteAll(int fd, const std::string& text, std::string& error) {
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from done until the whole text is
  // out.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      // A signal that arrives before any byte is taken is no failure; the same piece is offered
      // again.
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadRecording(const CVideoMountMgr& library, int index, TrackRecording& recording,
                   std::string& error) {
  const _IMAGEFILES& file = library.GetFiles()[index];
  recording.name = file.strFileName;
  recording.fixesPerSecond = static_cast<unsigned>(GpsRateOf(file.info));
  if (library.ReadGpsFixes(index, recording.fixes, error)) {
    // Layouts that time each fix to the millisecond keep their milliseconds in the track.
    for (const TelemetryFix& f : recording.fixes)
      if (UtcMilliseconds(f) > 0) recording.fixesPerSecond = std::max(recording.fixesPerSecond, 2u);
    return true;
  }
  error = library.GetFilePath(index) + ": " + error;
  return false;
}

// Each recording is appended whole before the buffer's size is tested, so the buffer can outgrow
// kFlushSize by one recording's text. What stays below the limit goes out with a later piece or
// with the end of the document.
bool WriteText(const CVideoMountMgr& library, int first, int count, TrackFormat format,
               const std::string& temp, const TrackExportProgress& progress,
               TrackExportResult& result) {
  std::unique_ptr<CTrackWriter> writer;
  if (format == TrackFormat::Gpx)
    writer = std::make_unique<CGpxWriter>();
  else
    writer = std::make_unique<CTrackCsv>();
  // Without O_CREAT the file must exist already; ExportRecordings has made it before calling.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    result.error = temp + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  text.reserve(kFlushSize + (64 << 10));
  writer->Begin(text, Title(library, first, count));
  TrackRecording recording;
  bool ok = true;
  for (int k = 0; k < count && ok; ++k) {
    ok = ReadRecording(library, first + k, recording, result.error);
    if (!ok) break;
    writer->AddRecording(text, recording);
    ++result.recordings;
    if (text.size() >= kFlushSize) {
      ok = WriteAll(fd, text, result.error);
      text.clear();
    }
    if (progress) progress(k + 1, count);
  }
  if (ok) {
    writer->End(text);
    ok = WriteAll(fd, text, result.error);
  }
  // close can be the first call to report a write error, so its failure fails the export. It
  // stands on the left to run after an earlier failure too, whose reason is then kept.
  if (::close(fd) != 0 && ok) {
    result.error = std::strerror(errno);
    ok = false;
  }
  result.points = writer->GetPointCount();
  return ok;
}

bool WriteKml(const CVideoMountMgr& library, int first, int count, const std::string& temp,
              const TrackExportProgress& progress, TrackExportResult& result) {
  CKml kml;
  if (!kml.Open(temp)) {
    result.error = temp + ": " + std::strerror(errno);
    return false;
  }
  // The header texts of the player's own KML export, so one recording comes out the same
  // byte for byte whichever command wrote it.
  auto quoted = [&](int index) {
    const _IMAGEFILES& file = library.GetFiles()[index];
    return '"' + JoinPath(file.strSubFolder, file.strFileName) + '"';
  };
  std::string description = quoted(first);
  description += FormatLocalTime(library.GetFiles()[first].info.tmBegin, " %Y/%m/%d %H:%M:%S");
  if (count > 1) description += " - " + quoted(first + count - 1);
  bool ok = kml.WriteHeader(Title(library, first, count), "", description);
  if (!ok) result.error = "writing failed";
  TrackRecording recording;
  for (int k = 0; k < count && ok; ++k) {
    ok = ReadRecording(library, first + k, recording, result.error);
    if (!ok) break;
    for (size_t i = 0; i < recording.fixes.size() && ok; ++i) {
      const TrackPoint p = MakeTrackPoint(recording.fixes[i], i);
      if (!p.valid) continue;
      ok = kml.WritePoint(p.latitude, p.longitude, p.altitude);
      if (ok)
        ++result.points;
      else
        result.error = std::strerror(errno);
    }
    ++result.recordings;
    if (progress) progress(k + 1, count);
  }
  if (!kml.WriteEnd() && ok) {
    result.error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

const char* TrackFormatExtension(TrackFormat format) {
  switch (format) {
    case TrackFormat::Gpx:
      return ".GPX";
    case TrackFormat::Csv:
      return ".CSV";
    // Kml shares the return below the switch, so a value outside the enum gets an extension as
    // well.
    case TrackFormat::Kml:
      break;
  }
  return ".KML";
}

bool TrackFormatFromName(const std::string& name, TrackFormat& format) {
  std::string lower;
  // Folding only A to Z by hand keeps the result free of the locale. An unknown name leaves format
  // untouched.
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "gpx")
    format = TrackFormat::Gpx;
  else if (lower == "csv")
    format = TrackFormat::Csv;
  else if (lower == "kml")
    format = TrackFormat::Kml;
  else
    return false;
  return true;
}

bool RecordingFixesCarryUtc(const _IMAGEFILES& file) {
  return HasGpsOffsetTable(file.strFileName) && file.info.uiGpsCount > 0;
}

TrackExportResult ExportRecordings(const CVideoMountMgr& library, int first, int count,
                                   TrackFormat format, const std::string& target,
                                   const TrackExportProgress& progress) {
  TrackExportResult result;
  // Subtracting count from the file count avoids the overflow that first + count could run into.
  // With 10 files, first 8 and count 3 are refused because 8 > 7, while first 7 is accepted.
  if (first < 0 || count <= 0 || first > library.GetFileCount() - count) {
    result.error = "no such recordings";
    return result;
  }
  std::string error;
  const std::string temp = CreateTempFileBeside(target, error);
  if (temp.empty()) {
    result.error = target + ": " + error;
    TRACE("Track export: %s cannot be created: %s\n", target.c_str(), error.c_str());
    return result;
  }
  if (progress) progress(0, count);
  const bool written = format == TrackFormat::Kml
                           ? WriteKml(library, first, count, temp, progress, result)
                           : WriteText(library, first, count, format, temp, progress, result);
  // The target has not been touched at this point, so removing the temporary file undoes the whole
  // attempt.
  if (!written) {
    ::unlink(temp.c_str());
    TRACE("Track export: %s not written: %s\n", target.c_str(), result.error.c_str());
    return result;
  }
  if (!CommitTempFile(temp, target, error)) {  // removes the temporary file itself
    result.error = target + ": " + error;
    TRACE("Track export: %s not written: %s\n", target.c_str(), error.c_str());
    return result;
  }
  result.ok = true;
  return result;
}

TrackExportResult ExportTrip(const CVideoMountMgr& library, int group, TrackFormat format,
                             const std::string& target, const TrackExportProgress& progress) {
  const auto& groups = library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size())) {
    TrackExportResult result;
    result.error = "no such trip";
    return result;
  }
  return ExportRecordings(library, groups[group].iFirstFile, groups[group].nFiles, format, target,
                          progress);
}

// Cleans the stem first and measures afterwards, since replacing a two-byte control by one '_' can
// bring a name back under the limit. The tail is not cleaned, so callers must pass one that is fit
// for a file name.
std::string ExportFileName(const std::string& stem, const std::string& tail) {
  constexpr size_t kNameMax = 255;  // NAME_MAX of every file system a card or disk may carry
  std::string safe;
  for (size_t i = 0; i < stem.size(); ++i) {
    // Unsigned, because bytes of 0x80 and up would be negative in a signed char and fail the test
    // against 0x20.
    const unsigned char c = static_cast<unsigned char>(stem[i]);
    // U+0080..U+009F (0xC2 0x80..0x9F) are controls as well; one '_' stands for the pair.
    if (c == 0xC2 && i + 1 < stem.size() &&
        (static_cast<unsigned char>(stem[i + 1]) & 0xE0) == 0x80)
      ++i;
    else if (c >= 0x20 && c != 0x7f) {
      safe += static_cast<char>(c);
      continue;
    }
    // Reached only by control characters; the C1 branch has already stepped over the second byte
    // of its pair.
    safe += '_';
  }
  if (safe.size() + tail.size() <= kNameMax) return safe + tail;
  // The hash runs over the original stem, so two long names that differ only in their control
  // characters still get different input.
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : stem) hash = (hash ^ c) * 16777619u;
  char tag[16];
  std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(hash));
  // The 9 bytes are "~" and eight hex digits. A tail such as "_2014_02_01_04-00-00.GPX" has 24
  // bytes, which leaves 255 - 24 - 9 = 222 for the stem. A tail of 246 bytes or more leaves
  // nothing, and the guard keeps the unsigned subtraction from wrapping.
  size_t keep = kNameMax > tail.size() + 9 ? kNameMax - tail.size() - 9 : 0;
  // Never half a UTF-8 character: back up over continuation bytes.
  while (keep > 0 && keep < safe.size() && (static_cast<unsigned char>(safe[keep]) & 0xC0) == 0x80)
    --keep;
  return safe.substr(0, keep) + tag + tail;
}

namespace {

std::string NumberTail(int number, TrackFormat format) {
  // Numbers 0 and 1 both mean the plain name; 2 gives "-2.GPX".
  return (number > 1 ? "-" + std::to_string(number) : std::string()) + TrackFormatExtension(format);
}

}  // namespace

std::string RecordingExportFileName(const CVideoMountMgr& library, int index, TrackFormat format,
                                    int number) {
  if (index < 0 || index >= library.GetFileCount()) return {};
  const _IMAGEFILES& file = library.GetFiles()[index];
  return ExportFileName(
      Stem(file.strFileName),
      FormatLocalTime(file.info.tmBegin, "_%Y_%m_%d_%H-%M-%S") + NumberTail(number, format));
}

std::string TripExportFileName(const CVideoMountMgr& library, int group, TrackFormat format,
                               int number) {
  const auto& groups = library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size())) return {};
  // Every group is opened by a file, so its first file exists.
  const _IMAGEFILES& file = library.GetFiles()[groups[group].iFirstFile];
  return ExportFileName(Stem(file.strFileName),
                        FormatLocalTime(file.info.tmBegin, "_%Y_%m_%d_%H-%M-%S") + "_TRIP" +
                            NumberTail(number, format));
}
