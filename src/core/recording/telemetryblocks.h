// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a recording's GPS and G-sensor blocks into memory, where a reader found them.
#pragma once

#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"
#include "core/recording/parserfile.h"

enum class TelemetryBlock {
  Absent,   // size 0: the recording has no such block
  Read,     // read into the vector
  PastEnd,  // offset + size lies beyond the end of the file: treated as absent
};

// The GPS fixes. For an MP4 recording whose reader found the GPS track (uiGpsCount > 0) the
// block is a table of big-endian positions, one per 32-byte fix (at most uiGpsSize / 32 fixes,
// exactly those whose entry and fix could be read whole; PastEnd when the table itself does
// not fit in the file); otherwise it is the packed fixes.
// Throws CParserFileError on an I/O error.
TelemetryBlock ReadGpsBlock(CParserFile& file, const std::string& fileName,
                            const VideoFileInfo& info, std::vector<GpsInfo>& fixes);

// The G-sensor samples (uiGsensorSize / 3 of them).
TelemetryBlock ReadGSensorBlock(CParserFile& file, const VideoFileInfo& info,
                                std::vector<GSensorSample>& samples);

// Reads the GPS and G-sensor blocks of info into the file's kept ranges in as few reads as
// they allow (one when they lie side by side), before ReadGpsBlock and ReadGSensorBlock.
// Throws CParserFileError on an I/O error.
void PreloadCameraBlocks(CParserFile& file, const std::string& fileName, const VideoFileInfo& info,
                         bool gps, bool gsensor);

// Fixes per second of a recording: gpsa byte 0, 1 when it is 0.
double GpsRateOf(const VideoFileInfo& info);
