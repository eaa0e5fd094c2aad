// SPDX-License-Identifier: GPL-3.0-or-later
// One incident found in the telemetry of a trip: what happened, in which recording, when.
#pragma once

#include <cstdint>

enum class IncidentKind : uint8_t {
  Impact,
  HardBraking,
  HardAcceleration,
  Swerve,
  Locked,  // the camera locked the recording (event naming or read-only file)
};
inline constexpr int kIncidentKindCount = 5;

// What the peak value of an incident is measured in.
enum class IncidentUnit : uint8_t {
  G,          // acceleration in g
  KmhChange,  // speed change in km/h within the speed window
  Degrees,    // heading change within the swerve window
  None,       // a locked recording without G-sensor data
};

struct Incident {
  IncidentKind kind = IncidentKind::Impact;
  int iRecording = -1;        // library index of the recording holding the peak
  int iGroup = -1;            // trip (group number) when found through the library; -1 otherwise
  int64_t llMs = 0;           // position of the peak in that recording, milliseconds
  int64_t llTripMs = 0;       // the same position on the trip's timeline (recordings end to end)
  int64_t llFirstTripMs = 0;  // first and last hit merged into this incident, trip timeline
  int64_t llLastTripMs = 0;
  double dblPeak = 0;  // in unit
  IncidentUnit unit = IncidentUnit::G;
  double dblStrength = 0;  // peak / its threshold: 1 just at the threshold, 2 twice as hard
  // A detected incident the camera also locked its recording for at the same moment (the two
  // are one row, one mark); never set on a Locked incident.
  bool bLocked = false;
};

// "impact", "hard-braking", "hard-acceleration", "swerve", "locked": machine-readable names
// for the command line's output and for logs (the window's names come from the string table).
const char* IncidentKindName(IncidentKind kind);
// "g", "km/h", "deg", "".
const char* IncidentUnitName(IncidentUnit unit);
// The string-table id of a kind's display name.
unsigned IncidentKindStringId(IncidentKind kind);
