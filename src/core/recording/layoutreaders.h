// SPDX-License-Identifier: GPL-3.0-or-later
// The probe and read of each layout in the readers table (one source file per layout).
#pragma once

#include <string>

#include "core/recording/telemetryreaders.h"

// The camera's MP4 layout keeps its fixes as the samples of the fifth track: taken only when
// that track holds what the layout holds (32-byte samples, a sample entry of no other layout,
// not a text track).
bool FifthTrackHoldsFixes(const MediaIndex& index);

// How many samples of a track a read for the start time looks at.
inline constexpr size_t kProbeSamples = 16;
bool TrackMayHoldCameraFixes(uint32_t handler, uint32_t sampleEntry, uint32_t fixedSampleSize);

bool ProbeFreeGps(const MediaIndex& index, const std::string& path);
// Whether GPS blocks lie at the first steps of mdat, for a recording without their list: reads
// a box header at each of the first `probes` steps.
bool FreeGpsScanFinds(CParserFile& file, const MediaIndex& index, int probes);
inline constexpr int kFreeGpsScanProbes = 8;
bool ReadFreeGps(ReaderInput& in, Telemetry& out);
bool ProbeGpmf(const MediaIndex& index, const std::string& path);
bool ReadGpmf(ReaderInput& in, Telemetry& out);
bool ProbeCamm(const MediaIndex& index, const std::string& path);
bool ReadCamm(ReaderInput& in, Telemetry& out);
bool ProbeNmeaTrack(const MediaIndex& index, const std::string& path);
bool ReadNmeaTrack(ReaderInput& in, Telemetry& out);
bool ProbeNmeaBox(const MediaIndex& index, const std::string& path);
bool ReadNmeaBox(ReaderInput& in, Telemetry& out);
bool ProbeIso6709(const MediaIndex& index, const std::string& path);
bool ReadIso6709(ReaderInput& in, Telemetry& out);
bool ProbeSidecar(const MediaIndex& index, const std::string& path);
bool ReadSidecar(ReaderInput& in, Telemetry& out);

// The GPMF payload decoder, for the reader and the raw payload tests: the fixes and samples of
// one payload that starts at media time startMs and lasts durationMs.
void DecodeGpmfPayload(const uint8_t* data, size_t size, int64_t startMs, int64_t durationMs,
                       Telemetry& out);

// NMEA sentences (RMC and GGA, any talker) from text; a GGA adds its altitude to the RMC of the
// same time. Each fix gets utcMs where the sentence has a date; timeMs is left 0 for the caller.
// Lines failing their checksum are skipped.
void ParseNmea(const char* text, size_t size, std::vector<TelemetryFix>& fixes);
