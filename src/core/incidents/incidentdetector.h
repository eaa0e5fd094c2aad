// Finding incidents in telemetry: the rules themselves, on data already in memory, so they can
// be checked on synthetic telemetry. The recordings of one trip are laid end to end on one
// timeline, so a braking that starts near the end of a recording and goes on in the next is
// seen whole.
#pragma once

#include <cstdint>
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
// timeline (and by kind at equal times). iGroup is left at -1.
std::vector<Incident> DetectIncidents(const std::vector<RecordingTelemetry>& trip,
                                      const IncidentThresholds& thresholds);

// Which axis (0 x, 1 y, 2 z) carries gravity: the one whose typical (median) value is
// farthest from zero. -1 without samples.
int FindGravityAxis(const std::vector<GSensorPoint>& samples);
