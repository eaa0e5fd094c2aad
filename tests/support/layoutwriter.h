// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings in other cameras' telemetry layouts, written byte by byte as the public layout
// notes describe them: a video track (header only) plus the layout's own boxes or track.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recordingwriter.h"

namespace tarvik::test {

// One fix as a fixture states it, in domain units.
struct LayoutFix {
  double latitude = 0, longitude = 0;  // degrees
  double altitudeM = 0;
  double speedKmh = 0;
  double headingDeg = 0;
  int64_t utcMs = 0;  // ms since 1970
  bool valid = true;
};

// count fixes from (lat, lon) going north-east, one every stepMs from startUtcMs.
std::vector<LayoutFix> DriveFixes(int count, int64_t startUtcMs, int stepMs = 1000,
                                  double latitude = 48.1372, double longitude = 11.5755);

enum class FreeGpsRecord { Floats, Doubles, ScaledIntegers };

struct LayoutRecipe {
  std::vector<LayoutFix> fixes;
  std::vector<std::array<double, 3>> accel;  // g, evenly over the duration (gpmf, camm, nmea-box)
  uint32_t durationMs = 10000;
  int64_t creationUnix = 0;  // mvhd creation time; 0 leaves it unset
  // freegps
  bool freeGpsIndexed = true;
  FreeGpsRecord freeGpsRecord = FreeGpsRecord::Floats;
  uint64_t mediaBytes = 0;  // extra media data in mdat (a hole when written sparse)
  // freegps: bytes from one block to the next (media data between them, written as a hole);
  // rounded up to the 32 KiB steps. 0 puts them one step apart.
  uint64_t freeGpsSpacing = 0;
  // gpmf: GPS9 instead of GPS5
  bool gps9 = false;
  // iso6709: loci instead of ©xyz
  bool loci = false;
  // nmea-track: this text in every sample instead of the sentences (a subtitle track)
  std::string subtitle;
};

enum class LayoutKind { FreeGps, Gpmf, Camm, NmeaTrack, NmeaBox, Iso6709, Plain };

// The recording; a sidecar is a Plain recording plus SidecarNmea beside it.
Layout LayoutRecording(LayoutKind kind, const LayoutRecipe& recipe);
// RMC and GGA sentences of the fixes, one pair per line.
std::string NmeaSentences(const std::vector<LayoutFix>& fixes);
// One GPMF payload (DEVC > STRM) holding fixes as GPS5 or GPS9 with GPSU and GPSF, and ACCL.
Bytes GpmfPayload(const std::vector<LayoutFix>& fixes, bool gps9,
                  const std::vector<std::array<double, 3>>& accel);

}  // namespace tarvik::test
