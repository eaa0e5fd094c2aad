// SPDX-License-Identifier: GPL-3.0-or-later
// The telemetry readers as one table. Each layout is one entry {id, probe, read}: probe looks at
// the media index only (no media data), read decodes the layout into domain units. The first
// entry whose probe accepts a recording reads it; "none" takes every readable recording the
// others leave, so a recording without telemetry is still a recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"
#include "core/recording/mediaindex.h"
#include "core/recording/telemetry.h"

// What a read gets to work with.
struct ReaderInput {
  CParserFile& file;
  const MediaIndex& index;
  const std::string& path;
  // Only the first fix that carries UTC is wanted (for the start time): a reader may stop there,
  // and looks no further than its first kProbeSamples samples.
  bool firstTimedFixOnly = false;
};

struct TelemetryReader {
  const char* id;
  bool (*probe)(const MediaIndex& index, const std::string& path);
  // Fills out.fixes and out.samples (and out.dblGpsRate when it knows it). False when the data
  // the probe saw cannot be read after all; out.error says why.
  bool (*read)(ReaderInput& in, Telemetry& out);
};

// In order of precedence; the camera's own layouts first, "none" last.
const std::vector<TelemetryReader>& TelemetryReaders();
const TelemetryReader* FindTelemetryReader(const std::string& id);

// One recording as a probe sees it: what the library, `info` and the start-time rules need.
struct RecordingProbe {
  bool opened = false;
  std::string error;  // why it could not be opened or is no recording
  int openErrno = 0;  // errno when it could not be opened
  uint64_t fileSize = 0;
  int64_t modified = 0;  // s since 1970
  ContainerKind container = ContainerKind::Unknown;
  std::string telemetry;     // the id of the reader that takes it; empty: not a readable recording
  bool cameraRan = false;    // the camera's reader looked at it (RIFF, or the camera's boxes)
  int cameraResult = -1;     // its result: 0 for a sound recording of the camera's own
  VideoFileInfo info{};      // the camera reader's, else duration, picture and size from the index
  int64_t cameraStart = 0;   // the camera's own start time (s since 1970, local clock); 0 none
  int64_t creationTime = 0;  // the container's creation time (s since 1970 as stored); 0 none
  int64_t firstUtcMs = kNoUtc;  // UTC of the first timed fix
  int64_t firstUtcMediaMs = 0;  // and its media time
};

// Opens and probes one recording: the header walk, the camera's reader where its boxes are, the
// table's probes, and the first timed fix of the layout found. The file is opened once, and its
// headers are read in few large reads that every reader after the walk shares.
RecordingProbe ProbeRecording(const std::string& path);
// The same over file, which it opens and leaves open with what the walk kept, and index, which
// it fills; walked tells whether the header walk ran to its end (no read error).
RecordingProbe ProbeRecording(const std::string& path, CParserFile& file, MediaIndex& index,
                              bool& walked);

// Reads the telemetry of a probed recording with its layout's reader (the camera's layouts with
// ReadTelemetry as before). The rates are filled from the fixes' own times.
bool ReadProbedTelemetry(const std::string& path, const RecordingProbe& probe, Telemetry& out,
                         bool firstTimedFixOnly = false);
// The same for a layout other than the camera's, over the file and index the probe left.
bool ReadProbedTelemetry(CParserFile& file, const MediaIndex& index, const std::string& path,
                         const RecordingProbe& probe, Telemetry& out, bool firstTimedFixOnly);

// One reader over an open file and its index; the rates from the fixes' own times.
bool ReadWith(const TelemetryReader& reader, CParserFile& file, const MediaIndex& index,
              const std::string& path, bool firstTimedFixOnly, Telemetry& out);

// ---- helpers the readers share ----
// Fixes per second from the fixes' own times (1 with fewer than two).
double RateOfFixes(const std::vector<TelemetryFix>& fixes);
// Days since 1970 of a civil date (proleptic Gregorian), for UTC without the zone rules.
int64_t DaysFromCivil(int year, unsigned month, unsigned day);
// UTC ms of a date and time; kNoUtc when a field is out of range.
int64_t UtcMsOf(int year, int month, int day, int hour, int minute, double second);
