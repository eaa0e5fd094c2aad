// SPDX-License-Identifier: GPL-3.0-or-later
// The numbers the incident rules compare against, with the defaults the settings file's
// [EVENTS] section falls back to (CAppSetting::ReadIncidentThresholds).
#pragma once

#include <cstdint>

struct IncidentThresholds {
  // Impact: any axis leaves its running rest value by this much ...
  double dblImpactG = 1.5;
  // ... within this time.
  int iImpactWindowMs = 200;
  // Hard braking / acceleration from GPS: the speed falls / rises by this much ...
  double dblSpeedChangeKmh = 12;
  // ... within this time.
  int iSpeedWindowMs = 1000;
  // Hard braking / acceleration from the G-sensor: horizontal magnitude of at least this ...
  double dblHorizontalG = 0.45;
  // ... lasting at least this long.
  int iHorizontalMs = 300;
  // Swerve: the heading turns by this many degrees ...
  double dblSwerveDeg = 45;
  // ... within this time ...
  int iSwerveWindowMs = 2000;
  // ... while the speed stays at or above this.
  double dblSwerveMinKmh = 30;
  // Hits of one kind this close to each other are one incident.
  int iMergeMs = 3000;
};

// The ranges the window settings are held to: long enough for the rule to mean something,
// short enough that the search never holds more than a few seconds of telemetry at once.
struct IncidentWindowRange {
  int minMs, maxMs;
};
inline constexpr IncidentWindowRange kImpactWindowRange{20, 5000};
inline constexpr IncidentWindowRange kSpeedWindowRange{100, 10000};
inline constexpr IncidentWindowRange kHorizontalRange{50, 10000};
inline constexpr IncidentWindowRange kSwerveWindowRange{100, 10000};
inline constexpr IncidentWindowRange kMergeRange{1, 60000};

// t with every window held to its range.
IncidentThresholds ClampedWindows(IncidentThresholds t);
