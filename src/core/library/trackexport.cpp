#include "library/trackexport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "library/fileoperations.h"
#include "library/gpxwriter.h"
#include "library/kml.h"
#include "library/trackcsv.h"
#include "recording/tarvikvideoparser.h"
#include "recording/telemetryblocks.h"
#include "recording/timeutil.h"
#include "trace.h"

namespace {

// Text is handed to the file in pieces of about this size: a 2-hour trip as GPX is some
// 20 MB, which need not sit in memory whole.
constexpr size_t kFlushSize = 1 << 20;

std::string Stem(const std::string& name) {
  return name.size() > 4 ? name.substr(0, name.size() - 4) : name;
}

std::string Title(const CVideoMountMgr& library, int first, int count) {
  const auto& files = library.GetFiles();
  std::string title = files[first].strFileName;
  if (count > 1) title += " - " + files[first + count - 1].strFileName;
  return title;
}

// Writes all of text to fd; false with the reason in error.
bool WriteAll(int fd, const std::string& text, std::string& error) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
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
  recording.utcTimes = RecordingFixesCarryUtc(file);
  recording.fixesPerSecond = static_cast<unsigned>(GpsRateOf(file.info));
  if (library.ReadGpsFixes(index, recording.fixes, error)) return true;
  error = library.GetFilePath(index) + ": " + error;
  return false;
}

bool WriteText(const CVideoMountMgr& library, int first, int count, TrackFormat format,
               const std::string& temp, const TrackExportProgress& progress,
               TrackExportResult& result) {
  std::unique_ptr<CTrackWriter> writer;
  if (format == TrackFormat::Gpx)
    writer = std::make_unique<CGpxWriter>();
  else
    writer = std::make_unique<CTrackCsv>();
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
  CFixClock clock;
  for (int k = 0; k < count && ok; ++k) {
    ok = ReadRecording(library, first + k, recording, result.error);
    if (!ok) break;
    for (size_t i = 0; i < recording.fixes.size() && ok; ++i) {
      const TrackPoint p = MakeTrackPoint(recording.fixes[i], i, recording.utcTimes, clock);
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
    case TrackFormat::Kml:
      break;
  }
  return ".KML";
}

bool TrackFormatFromName(const std::string& name, TrackFormat& format) {
  std::string lower;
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

std::string RecordingExportFileName(const CVideoMountMgr& library, int index, TrackFormat format) {
  if (index < 0 || index >= library.GetFileCount()) return {};
  const _IMAGEFILES& file = library.GetFiles()[index];
  return Stem(file.strFileName) + FormatLocalTime(file.info.tmBegin, "_%Y_%m_%d_%H-%M-%S") +
         TrackFormatExtension(format);
}

std::string TripExportFileName(const CVideoMountMgr& library, int group, TrackFormat format) {
  const auto& groups = library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size())) return {};
  const _IMAGEFILES& file = library.GetFiles()[groups[group].iFirstFile];
  return Stem(file.strFileName) + FormatLocalTime(file.info.tmBegin, "_%Y_%m_%d_%H-%M-%S") +
         "_TRIP" + TrackFormatExtension(format);
}
