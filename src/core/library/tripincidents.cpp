// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/tripincidents.h"

#include <algorithm>

#include "core/recording/telemetry.h"

bool IsLockedRecording(const _IMAGEFILES& file) {
  return (file.byFlags & (kFlagEvent | kFlagReadOnly)) != 0;
}

bool ReadRecordingTelemetry(const CVideoMountMgr& library, int index, RecordingTelemetry& out,
                            std::string& error, unsigned parts) {
  if (index < 0 || index >= library.GetFileCount()) {
    out = RecordingTelemetry{};
    error = "no such recording";
    return false;
  }
  const bool ok = ReadRecordingTelemetry(library.GetFiles()[index], library.GetFilePath(index), out,
                                         error, parts);
  out.iRecording = index;
  return ok;
}

bool ReadRecordingTelemetry(const _IMAGEFILES& file, const std::string& path,
                            RecordingTelemetry& out, std::string& error, unsigned parts) {
  out = RecordingTelemetry{};
  out.uiDurationMs = file.info.uiDurationMs;
  out.bLocked = IsLockedRecording(file);
  std::string source, name;
  VideoFileInfo info{};
  TelemetrySourceOf(file, path, source, name, info);
  Telemetry t;
  bool ok = true;
  if (!(ok = ReadTelemetry(source, name, info, t, parts)))
    error = source == path ? t.error : source + ": " + t.error;
  out.fixes = std::move(t.fixes);
  out.samples = std::move(t.samples);
  out.dblGpsRate = t.dblGpsRate;
  out.dblGsensorRate = t.dblGsensorRate;
  return ok;
}

std::vector<Incident> JoinLockedIncidents(std::vector<Incident> incidents, int64_t windowMs) {
  const size_t n = incidents.size();
  std::vector<char> joined(n, 0);
  for (size_t k = 0; k < n; ++k) {
    const Incident& lock = incidents[k];
    if (lock.kind != IncidentKind::Locked || lock.unit == IncidentUnit::None) continue;
    // The nearest detected incident of the same recording; the earlier one at equal distance.
    // The list is in time order, so the search stops once it is past the window.
    size_t best = n;
    int64_t bestGap = windowMs + 1;
    for (size_t i = k; i-- > 0 && lock.llTripMs - incidents[i].llTripMs <= windowMs;)
      if (incidents[i].kind != IncidentKind::Locked && incidents[i].iRecording == lock.iRecording &&
          lock.llTripMs - incidents[i].llTripMs <= bestGap) {
        best = i;
        bestGap = lock.llTripMs - incidents[i].llTripMs;
      }
    for (size_t i = k + 1; i < n && incidents[i].llTripMs - lock.llTripMs < bestGap; ++i)
      if (incidents[i].kind != IncidentKind::Locked && incidents[i].iRecording == lock.iRecording) {
        best = i;
        break;
      }
    if (best == n) continue;
    incidents[best].bLocked = true;
    joined[k] = 1;
  }
  std::vector<Incident> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (!joined[i]) out.push_back(std::move(incidents[i]));
  return out;
}

TripIncidents FindTripIncidents(const CVideoMountMgr& library, int group,
                                const IncidentThresholds& thresholds) {
  return FindTripIncidents(CopyTripRecordings(library, group), thresholds);
}

TripRecordings CopyTripRecordings(const CVideoMountMgr& library, int group) {
  TripRecordings trip;
  const auto& groups = library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size())) return trip;
  trip.iGroup = group;
  trip.iFirstFile = groups[group].iFirstFile;
  for (int k = 0; k < groups[group].nFiles; ++k) {
    const int index = groups[group].iFirstFile + k;
    trip.files.push_back(library.GetFiles()[index]);
    trip.paths.push_back(library.GetFilePath(index));
  }
  return trip;
}

TripIncidents FindTripIncidents(const TripRecordings& trip, const IncidentThresholds& thresholds,
                                const std::atomic<bool>* cancel,
                                const std::function<void(int done, int total)>& progress) {
  TripIncidents result;
  if (trip.iGroup < 0) return result;
  // One recording's telemetry at a time: the scanner keeps what its windows still need.
  CIncidentScanner scanner(thresholds);
  RecordingTelemetry t;
  const int count = static_cast<int>(trip.files.size());
  for (int k = 0; k < count; ++k) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return result;
    if (progress) progress(k, count);
    const _IMAGEFILES& file = trip.files[k];
    std::string error;
    if (!ReadRecordingTelemetry(file, trip.paths[k], t, error,
                                kTelemetryAll | kTelemetryMotionOnly)) {
      result.errors.push_back(trip.paths[k] + ": " + error);
      // Keep its place on the timeline so later positions still match the recordings.
      t = RecordingTelemetry{};
      t.uiDurationMs = file.info.uiDurationMs;
      t.bLocked = IsLockedRecording(file);
    }
    t.iRecording = trip.iFirstFile + k;
    scanner.Add(t);
  }
  result.incidents = JoinLockedIncidents(scanner.Finish());
  for (Incident& i : result.incidents) i.iGroup = trip.iGroup;
  return result;
}

TripIncidents FindAllIncidents(const CVideoMountMgr& library,
                               const IncidentThresholds& thresholds) {
  TripIncidents all;
  for (int g = 0; g < static_cast<int>(library.GetGroups().size()); ++g) {
    TripIncidents one = FindTripIncidents(library, g, thresholds);
    all.incidents.insert(all.incidents.end(), one.incidents.begin(), one.incidents.end());
    all.errors.insert(all.errors.end(), one.errors.begin(), one.errors.end());
  }
  return all;
}

int NextIncident(const std::vector<Incident>& incidents, int64_t tripMs, bool forward,
                 int64_t toleranceMs) {
  const int n = static_cast<int>(incidents.size());
  if (forward) {
    for (int i = 0; i < n; ++i)
      if (incidents[i].llTripMs > tripMs + toleranceMs) return i;
    return -1;
  }
  for (int i = n - 1; i >= 0; --i)
    if (incidents[i].llTripMs < tripMs - toleranceMs) return i;
  return -1;
}

int64_t RecordingTripOffsetMs(const CVideoMountMgr& library, int index) {
  if (index < 0 || index >= library.GetFileCount()) return -1;
  const CFileListNode& node = library.GetNodes()[index];
  int64_t offset = 0;
  for (int i = index - node.iIndexInGroup; i < index; ++i)
    offset += library.GetFiles()[i].info.uiDurationMs;
  return offset;
}

bool TripPositionToRecording(const CVideoMountMgr& library, int group, int64_t tripMs,
                             int& recording, int64_t& ms) {
  const auto& groups = library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size()) || groups[group].nFiles <= 0)
    return false;
  const CGroupListNode& trip = groups[group];
  int64_t offset = 0;
  tripMs = std::max<int64_t>(0, tripMs);
  for (int i = trip.iFirstFile; i < trip.iFirstFile + trip.nFiles; ++i) {
    const int64_t length = library.GetFiles()[i].info.uiDurationMs;
    const bool last = i == trip.iFirstFile + trip.nFiles - 1;
    if (tripMs < offset + length || last) {
      recording = i;
      ms = std::min(tripMs - offset, length);
      return true;
    }
    offset += length;
  }
  return false;
}
