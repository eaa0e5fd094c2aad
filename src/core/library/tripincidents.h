// SPDX-License-Identifier: GPL-3.0-or-later
// Incidents of the recordings the library opened: the telemetry of each recording read from
// its file (only the telemetry blocks, never the media data), one trip at a time.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/incidents/incidentdetector.h"
#include "core/library/videomountmgr.h"
#include "core/recording/telemetry.h"

// The telemetry of recording index, with its rates, range, duration and lock state. False,
// with the reason in error, when the index does not exist or the file cannot be read; a
// block reaching past the end of the file reads as absent, as it does for playback. parts as
// ReadTelemetry takes them.
bool ReadRecordingTelemetry(const CVideoMountMgr& library, int index, RecordingTelemetry& out,
                            std::string& error, unsigned parts = kTelemetryAll);
// The same from a copy of the recording's record and its path, without the library (for work
// done away from the user-interface thread); out.iRecording is left at -1. A moment whose
// front file has no telemetry is read from the first of its channels that has some.
bool ReadRecordingTelemetry(const _IMAGEFILES& file, const std::string& path,
                            RecordingTelemetry& out, std::string& error,
                            unsigned parts = kTelemetryAll);

// True when the camera locked the recording: its name marks an event recording, or the file
// is read-only.
bool IsLockedRecording(const _IMAGEFILES& file);

// How far apart a locked recording's moment and a detected incident of the same recording may
// lie and still be one moment: the lock's moment is its strongest shake, the detected peak is
// taken by its own rule (a braking's from the speed), so the two rarely fall on one sample.
inline constexpr int64_t kLockedJoinMs = 1500;

// incidents (one trip, in trip-timeline order) with each Locked incident folded into the
// detected incident of its recording nearest to it within windowMs, which then carries
// bLocked; a Locked one with nothing that near, or placed without G-sensor data (its moment is
// only the recording's start), stays a row of its own. The order is kept.
std::vector<Incident> JoinLockedIncidents(std::vector<Incident> incidents,
                                          int64_t windowMs = kLockedJoinMs);

struct TripIncidents {
  std::vector<Incident> incidents;  // iGroup and iRecording filled, in trip-timeline order
  std::vector<std::string> errors;  // one line per recording that could not be read
};

// The incidents of trip group, a camera's lock joined to what was detected at its moment
// (JoinLockedIncidents). A recording that cannot be read is left out of the timeline
// (the next one follows without it) and named in errors.
TripIncidents FindTripIncidents(const CVideoMountMgr& library, int group,
                                const IncidentThresholds& thresholds);

// A trip's recordings as the search reads them, copied out of the library so that the search
// can run on another thread while the library changes under the user's hands.
struct TripRecordings {
  int iGroup = -1;
  int iFirstFile = 0;              // library index of files[0]
  std::vector<_IMAGEFILES> files;  // in trip order
  std::vector<std::string> paths;  // of each file
};
// Empty (iGroup -1) for a trip that does not exist.
TripRecordings CopyTripRecordings(const CVideoMountMgr& library, int group);
// FindTripIncidents on such a copy. progress(done, total) is called before each recording is
// read; once *cancel is set the search stops before the next one (what it returns is then
// partial and of no use).
TripIncidents FindTripIncidents(const TripRecordings& trip, const IncidentThresholds& thresholds,
                                const std::atomic<bool>* cancel = nullptr,
                                const std::function<void(int done, int total)>& progress = {});

// Every trip of the library in order: the incidents of trip 0, then trip 1, and so on.
TripIncidents FindAllIncidents(const CVideoMountMgr& library, const IncidentThresholds& thresholds);

// The incident to start playing at: the first one after tripMs (forward) or the last one
// before it (backward), on the trip timeline; -1 when there is none. With a tolerance so that
// pressing "next" right after a jump to an incident moves on to the following one.
int NextIncident(const std::vector<Incident>& incidents, int64_t tripMs, bool forward,
                 int64_t toleranceMs = 500);

// Where a recording begins on its trip's timeline (the trip's earlier recordings end to end),
// so the window can turn (recording, ms) into a trip position and back. -1 for a bad index.
int64_t RecordingTripOffsetMs(const CVideoMountMgr& library, int index);
// The other way: the recording of trip group playing at tripMs and the position in it (a
// time before the trip is its start, one after it the end of its last recording). For "play
// from 3 s before the incident": TripPositionToRecording(library, i.iGroup, i.llTripMs - 3000,
// ...). False for a trip that does not exist or has no recordings.
bool TripPositionToRecording(const CVideoMountMgr& library, int group, int64_t tripMs,
                             int& recording, int64_t& ms);
