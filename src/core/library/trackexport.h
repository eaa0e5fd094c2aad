// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of GPS tracks beyond the player's "Save KML": one recording or a whole trip of the
// library as one GPX, CSV or KML document. The fixes are read from the recordings' files as
// playback reads them, without touching the current recording, and the document is written
// under a temporary name and renamed into place only once it is complete on disk.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/library/videomountmgr.h"

enum class TrackFormat { Gpx, Csv, Kml };

// ".GPX", ".CSV" or ".KML", upper case like the player's KML files.
const char* TrackFormatExtension(TrackFormat format);
// "gpx", "csv" or "kml" in any case.
bool TrackFormatFromName(const std::string& name, TrackFormat& format);

// Called with 0 before the first recording and after each one: recordings done, of total.
using TrackExportProgress = std::function<void(int done, int total)>;

struct TrackExportResult {
  bool ok = false;     // the file is complete under its name; never true otherwise
  int recordings = 0;  // recordings read into it
  size_t points = 0;   // track points written (valid fixes on Earth)
  std::string error;   // why not: the file or recording and the system's reason
};

// True when the recording's fixes carry UTC (the MP4 GPS track) rather than the camera's
// local time; decided as the GPS block reader decides the layout.
bool RecordingFixesCarryUtc(const _IMAGEFILES& file);

// Recordings first .. first + count - 1 of the library, in library order, as one document at
// target (an existing file is replaced): one track with one segment per recording. On failure
// target is left as it was and no temporary file remains.
TrackExportResult ExportRecordings(const CVideoMountMgr& library, int first, int count,
                                   TrackFormat format, const std::string& target,
                                   const TrackExportProgress& progress = {});
// All recordings of group (trip) number group.
TrackExportResult ExportTrip(const CVideoMountMgr& library, int group, TrackFormat format,
                             const std::string& target, const TrackExportProgress& progress = {});

// Default file names: the recording's as the player names its KML file
// (FILE0001_2014_02_01_04-00-00.GPX), and a trip's after its first recording with "_TRIP"
// added (FILE0001_2014_02_01_04-00-00_TRIP.GPX). number > 1 adds "-number" before the
// extension, for a second file of the same name in one run. Fitted by ExportFileName. Empty
// for an index that does not exist.
std::string RecordingExportFileName(const CVideoMountMgr& library, int index, TrackFormat format,
                                    int number = 0);
std::string TripExportFileName(const CVideoMountMgr& library, int group, TrackFormat format,
                               int number = 0);

// The file name stem + tail (tail: the time suffix and extension, kept whole) made safe and
// short enough for any file system: control characters of stem (C0, DEL, C1) become '_', and a name
// over the 255-byte name limit has its stem cut at a character boundary, followed by "~" and eight
// hex digits of the whole stem, so that long names that differ only in their cut part stay
// different (and the same recording still gets the same name).
std::string ExportFileName(const std::string& stem, const std::string& tail);
