// SPDX-License-Identifier: GPL-3.0-or-later
// The camera-motion metadata track: little-endian samples of a u16 reserved, a u16 type and the
// type's payload. Type 3 acceleration (m/s²), 5 a position, 6 a GPS fix with its time.
#include <cmath>
#include <cstring>

#include "core/recording/isobox.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/tarvikvideoparser.h"

namespace {

constexpr double kStandardGravity = 9.80665;
// GPS time counts from 1980-01-06, taken as UTC seconds from there. Some writers count from
// 1970 instead: a time within five years of the container's creation is taken as that.
constexpr double kGpsEpoch = 315964800;
constexpr double kFiveYears = 5 * 365 * 86400.0;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
double LeDouble(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
float LeFloat(const uint8_t* p) {
  const uint32_t v = LittleEndian32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

const MediaTrack* CammTrack(const MediaIndex& index) {
  for (const MediaTrack& t : index.tracks)
    if (t.sampleEntry == FourCC("camm") && !t.samples.empty()) return &t;
  return nullptr;
}

bool Place(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}

}  // namespace

bool ProbeCamm(const MediaIndex& index, const std::string&) { return CammTrack(index) != nullptr; }

bool ReadCamm(ReaderInput& in, Telemetry& out) {
  const MediaTrack* t = CammTrack(in.index);
  if (!t) return true;
  for (const MediaSample& s : t->samples) {
    if (in.firstTimedFixOnly && &s - t->samples.data() >= static_cast<long>(kProbeSamples)) break;
    const auto d = ReadBytes(in.file, s.offset, std::min<uint32_t>(s.size, 256));
    if (d.size() < 4) continue;
    const uint16_t type = Le16(d.data() + 2);
    const uint8_t* p = d.data() + 4;
    if (type == 3 && d.size() >= 16) {
      if (in.firstTimedFixOnly) continue;
      out.samples.push_back({s.timeMs, LeFloat(p) / kStandardGravity,
                             LeFloat(p + 4) / kStandardGravity, LeFloat(p + 8) / kStandardGravity});
    } else if (type == 5 && d.size() >= 28) {
      TelemetryFix f;
      f.timeMs = s.timeMs;
      f.latitude = LeDouble(p);
      f.longitude = LeDouble(p + 8);
      f.altitudeM = LeDouble(p + 16);
      f.valid = Place(f.latitude, f.longitude);
      if (!f.valid) f.latitude = f.longitude = NAN;
      out.fixes.push_back(f);
    } else if (type == 6 && d.size() >= 60) {
      TelemetryFix f;
      f.timeMs = s.timeMs;
      const double gpsSeconds = LeDouble(p);
      const int32_t fixType = static_cast<int32_t>(LittleEndian32(p + 8));
      f.latitude = LeDouble(p + 12);
      f.longitude = LeDouble(p + 20);
      f.altitudeM = LeFloat(p + 28);
      // p + 32: horizontal, vertical and velocity accuracies; then velocities east, north, up.
      const double east = LeFloat(p + 40), north = LeFloat(p + 44);
      if (std::isfinite(east) && std::isfinite(north)) {
        f.speedKmh = std::hypot(east, north) * 3.6;
        if (f.speedKmh > 0) {
          double heading = std::atan2(east, north) * 180 / M_PI;
          f.headingDeg = heading < 0 ? heading + 360 : heading;
        }
      }
      if (std::isfinite(gpsSeconds) && gpsSeconds > 0 && gpsSeconds < 1e10) {
        const double created = static_cast<double>(in.index.creationTime);
        const bool unix = created > 0 && created - gpsSeconds <= kFiveYears;
        f.utcMs = std::llround((gpsSeconds + (unix ? 0 : kGpsEpoch)) * 1000);
      }
      const bool place = Place(f.latitude, f.longitude);
      if (!place) f.latitude = f.longitude = NAN;
      f.valid = place && fixType != 0;
      out.fixes.push_back(f);
      if (in.firstTimedFixOnly && HasUtc(f)) return true;
    }
  }
  return true;
}
