// SPDX-License-Identifier: GPL-3.0-or-later
// A recording's telemetry read from its file in one go: the GPS fixes, the G-sensor samples and
// the rates and range to read them with. Playback, the exports, the incident search and
// tarvik-cli all read it here, so they agree on what a recording holds.
#pragma once

#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"
#include "core/recording/telemetryblocks.h"
#include "core/recording/telemetryfix.h"

struct Telemetry {
  std::vector<TelemetryFix> fixes;
  std::vector<GSensorPoint> samples;
  double dblGpsRate = 1;  // fixes per second (GpsRateOf)
  // Samples per second: the header's, else the samples spread over the duration; 0 when the
  // header gives none and the duration is unknown.
  double dblGsensorRate = 0;
  int iGsensorRange = 8;  // G at full scale: the header's, 8 when it gives none
  TelemetryBlock gps = TelemetryBlock::Absent;
  TelemetryBlock gsensor = TelemetryBlock::Absent;
  std::string layout;    // the id of the reader that read it ("camera", "gpmf", ..., "none")
  bool bOpened = false;  // false: the file could not be opened (error says why)
  std::string error;     // why reading failed
};

// Which blocks ReadTelemetry reads.
enum TelemetryParts : unsigned {
  kTelemetryGps = 1,
  kTelemetryGsensor = 2,
  kTelemetryAll = kTelemetryGps | kTelemetryGsensor,
  // With kTelemetryGps: the fixes' motion only (media time, speed, heading, validity). Their
  // positions read as NaN and their UTC as kNoUtc, unless the layout's reader gives them
  // anyway. For the incident rules, which look at nothing else.
  kTelemetryMotionOnly = 4,
};

// Reads the telemetry of the recording at path whose reader gave info (fileName decides how
// an MP4's GPS block is laid out). A recording without the camera's blocks is read by the
// readers table, whatever its layout. A block reaching past the end of the file reads as absent
// (and is traced). False, with out.error set and no fixes or samples, when the file cannot be
// opened or read; the rates and range are filled either way.
bool ReadTelemetry(const std::string& path, const std::string& fileName, const VideoFileInfo& info,
                   Telemetry& out, unsigned parts = kTelemetryAll);

// ReadTelemetry for the camera's own blocks only.
bool ReadCameraTelemetry(const std::string& path, const std::string& fileName,
                         const VideoFileInfo& info, Telemetry& out, unsigned parts = kTelemetryAll);

// The rates and range of out from the header, the samples already in out and the duration.
void SetTelemetryRates(const VideoFileInfo& info, Telemetry& out);
