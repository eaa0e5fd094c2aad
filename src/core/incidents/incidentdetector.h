// SPDX-License-Identifier: GPL-3.0-or-later
// Finding incidents in telemetry: the rules themselves, on data already in memory, so they can
// be checked on synthetic telemetry. The recordings of one trip are laid end to end on one
// timeline, so a braking that starts near the end of a recording and goes on in the next is
// seen whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/incidents/incident.h"
#include "core/incidents/incidentthresholds.h"
#include "core/recording/telemetryfix.h"

// The telemetry of one recording, as the readers give it.
struct RecordingTelemetry {
  int iRecording = -1;                // copied into the incidents found in it
  uint32_t uiDurationMs = 0;          // length on the trip timeline; 0: taken from the telemetry
  std::vector<TelemetryFix> fixes;    // each at its own media time
  double dblGpsRate = 1;              // fixes per second
  std::vector<GSensorPoint> samples;  // in g, each at its own media time
  double dblGsensorRate = 0;          // samples per second; 0: spread over the duration
  bool bLocked = false;               // the camera locked it
};

// Samples per second of r: its rate, else its samples spread over its duration, else 10.
double SampleRate(const RecordingTelemetry& r);

// The incidents of the recordings of one trip, in trip order, sorted by time on the trip
// timeline (and by kind at equal times). iGroup is left at -1. Telemetry past a recording's
// duration (when it has one) is not used: every incident lies inside its recording.
std::vector<Incident> DetectIncidents(const std::vector<RecordingTelemetry>& trip,
                                      const IncidentThresholds& thresholds);

// The same search fed one recording at a time, in trip order, so that only one recording's
// telemetry and the few seconds the rules look back over are held at once. Each rule keeps a
// running window (monotonic queues for the largest and smallest value in it), so the work is
// linear in the fixes and samples whatever the window lengths.
class CIncidentScanner {
 public:
  explicit CIncidentScanner(const IncidentThresholds& thresholds);
  ~CIncidentScanner();
  CIncidentScanner(const CIncidentScanner&) = delete;
  CIncidentScanner& operator=(const CIncidentScanner&) = delete;

  // The next recording of the trip; it may be dropped once this returns.
  void Add(const RecordingTelemetry& recording);
  // The incidents of everything added, as DetectIncidents returns them; the scanner is spent.
  std::vector<Incident> Finish();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Which axis (0 x, 1 y, 2 z) carries gravity: the one whose typical (median) value is
// farthest from zero. -1 without samples.
int FindGravityAxis(const std::vector<GSensorPoint>& samples);
