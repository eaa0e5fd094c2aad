// SPDX-License-Identifier: GPL-3.0-or-later
// The action cameras' metadata track: samples of big-endian KLV entries (four-character key,
// type, structure size, repeat), 32-bit aligned, nested DEVC > STRM > modifiers and data.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/recording/isobox.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/tarvikvideoparser.h"

namespace {

constexpr double kStandardGravity = 9.80665;
constexpr int kMaxDepth = 8;

struct Klv {
  uint32_t key;
  char type;
  uint8_t size;
  uint16_t repeat;
  const uint8_t* data;
  size_t length;
};

// The size in bytes of one value of a type, 0 for types read otherwise.
size_t TypeSize(char t) {
  switch (t) {
    case 'b':
    case 'B':
    case 'c':
      return 1;
    case 's':
    case 'S':
      return 2;
    case 'l':
    case 'L':
    case 'f':
    case 'F':
    case 'q':
      return 4;
    case 'd':
    case 'j':
    case 'J':
    case 'Q':
      return 8;
    default:
      return 0;
  }
}

double Value(char t, const uint8_t* p) {
  switch (t) {
    case 'b':
      return static_cast<int8_t>(p[0]);
    case 'B':
      return p[0];
    case 's':
      return static_cast<int16_t>(BigEndian16(p));
    case 'S':
      return BigEndian16(p);
    case 'l':
      return static_cast<int32_t>(BigEndian32(p));
    case 'L':
      return BigEndian32(p);
    case 'q':
      return static_cast<int32_t>(BigEndian32(p)) / 65536.0;
    case 'j':
      return static_cast<double>(static_cast<int64_t>(BigEndian64(p)));
    case 'J':
      return static_cast<double>(BigEndian64(p));
    case 'f': {
      const uint32_t v = BigEndian32(p);
      float f;
      std::memcpy(&f, &v, 4);
      return f;
    }
    case 'd': {
      const uint64_t v = BigEndian64(p);
      double d;
      std::memcpy(&d, &v, 8);
      return d;
    }
    default:
      return 0;
  }
}

// The entries of one nest level; stops at the first that does not fit.
std::vector<Klv> Entries(const uint8_t* data, size_t size) {
  std::vector<Klv> out;
  size_t at = 0;
  while (at + 8 <= size) {
    Klv k{BigEndian32(data + at), static_cast<char>(data[at + 4]),
          data[at + 5],           BigEndian16(data + at + 6),
          data + at + 8,          0};
    k.length = size_t(k.size) * k.repeat;
    const size_t padded = (k.length + 3) & ~size_t(3);
    if (k.key == 0 || padded > size - at - 8) break;
    out.push_back(k);
    at += 8 + padded;
  }
  return out;
}

// The values of one structure of a data entry, each divided by its SCAL.
std::vector<double> Structure(const Klv& k, size_t index, const std::string& types,
                              const std::vector<double>& scale) {
  std::vector<double> values;
  const uint8_t* p = k.data + index * k.size;
  const uint8_t* end = p + k.size;
  size_t field = 0;
  while (p < end) {
    const char t = k.type == '?' ? (field < types.size() ? types[field] : 0) : k.type;
    const size_t n = TypeSize(t);
    if (n == 0 || p + n > end) break;
    double v = Value(t, p);
    const double s = scale.empty() ? 1 : scale[std::min(field, scale.size() - 1)];
    if (s != 0) v /= s;
    values.push_back(v);
    p += n;
    ++field;
  }
  return values;
}

// "yymmddhhmmss.sss" as UTC ms.
int64_t GpsuTime(const Klv& k) {
  if (k.length < 12) return kNoUtc;
  const std::string t(reinterpret_cast<const char*>(k.data), std::min<size_t>(k.length, 16));
  auto two = [&](size_t at) { return std::atoi(t.substr(at, 2).c_str()); };
  const double seconds = std::atof(t.substr(10).c_str());
  return UtcMsOf(2000 + two(0), two(2), two(4), two(6), two(8), seconds);
}

struct Stream {
  std::vector<double> scale;
  std::string types;
  int64_t utc = kNoUtc;
  int fix = -1;  // GPSF; -1 when the stream has none
};

// A drone's records count from its start; SYST ties that clock to UTC. Its own GPS record
// (GPRI) and its position estimate (GLPI) both give fixes: the estimate when there is one.
struct Payload {
  bool hasClock = false;
  double bootS = 0;   // the drone's clock at
  double unixMs = 0;  // this UTC
  std::vector<TelemetryFix> raw, estimated;
  int64_t Utc(double bootSeconds) const {
    return hasClock ? std::llround(unixMs + (bootSeconds - bootS) * 1000) : kNoUtc;
  }
};

void FindClock(const uint8_t* data, size_t size, int depth, Payload& p) {
  if (depth > kMaxDepth) return;
  Stream s;
  for (const Klv& k : Entries(data, size)) {
    if (k.type == 0) {
      FindClock(k.data, k.length, depth + 1, p);
    } else if (k.key == FourCC("SCAL")) {
      s.scale.clear();
      const size_t n = TypeSize(k.type);
      for (size_t i = 0; n && i + n <= k.length; i += n)
        s.scale.push_back(Value(k.type, k.data + i));
    } else if (k.key == FourCC("TYPE")) {
      s.types.assign(reinterpret_cast<const char*>(k.data), k.length);
      s.types = s.types.substr(0, s.types.find('\0'));
    } else if (k.key == FourCC("SYST") && k.repeat > 0) {
      // System time: the drone's clock (s) and UTC (ms after the scale).
      std::vector<double> scale = s.scale;
      const std::vector<double> v = Structure(k, 0, s.types.empty() ? "JJ" : s.types, scale);
      if (v.size() >= 2 && v[1] > 0) {
        p.hasClock = true;
        p.bootS = v[0];
        p.unixMs = v[1] * 1000;
      }
    }
  }
}

void Decode(const uint8_t* data, size_t size, int depth, int64_t startMs, int64_t durationMs,
            Payload& payload, Telemetry& out) {
  if (depth > kMaxDepth) return;
  Stream s;
  const std::vector<Klv> entries = Entries(data, size);
  for (const Klv& k : entries) {
    if (k.type == 0) {
      Decode(k.data, k.length, depth + 1, startMs, durationMs, payload, out);
      continue;
    }
    const uint32_t key = k.key;
    if (key == FourCC("SCAL")) {
      s.scale.clear();
      const size_t n = TypeSize(k.type);
      for (size_t i = 0; n && i + n <= k.length; i += n)
        s.scale.push_back(Value(k.type, k.data + i));
    } else if (key == FourCC("TYPE")) {
      s.types.assign(reinterpret_cast<const char*>(k.data), k.length);
      s.types = s.types.substr(0, s.types.find('\0'));
    } else if (key == FourCC("GPSU")) {
      s.utc = GpsuTime(k);
    } else if (key == FourCC("GPSF")) {
      if (TypeSize(k.type) && k.length >= TypeSize(k.type))
        s.fix = static_cast<int>(Value(k.type, k.data));
    } else if (key == FourCC("GPS5") || key == FourCC("GPS9")) {
      const bool nine = key == FourCC("GPS9");
      const std::string types = nine && s.types.empty() ? "lllllllSS" : s.types;
      const size_t n = k.repeat;
      for (size_t i = 0; i < n; ++i) {
        const std::vector<double> v = Structure(k, i, types, s.scale);
        if (v.size() < 5) break;
        TelemetryFix f;
        f.timeMs = startMs + static_cast<int64_t>(std::llround(double(durationMs) * i / n));
        f.latitude = v[0];
        f.longitude = v[1];
        f.altitudeM = v[2];
        f.speedKmh = v[3] * 3.6;
        const bool place =
            std::fabs(v[0]) <= 90 && std::fabs(v[1]) <= 180 && !(v[0] == 0 && v[1] == 0);
        int fix = s.fix;
        if (nine && v.size() >= 9) {
          fix = static_cast<int>(v[8]);
          const double days = v[5], secs = v[6];
          if (days > 0)
            f.utcMs = (10957 + static_cast<int64_t>(days)) * 86400000 + std::llround(secs * 1000);
        } else if (s.utc != kNoUtc) {
          f.utcMs = s.utc + static_cast<int64_t>(std::llround(double(durationMs) * i / n));
        }
        if (!place) f.latitude = f.longitude = NAN;
        f.valid = place && fix != 0;
        out.fixes.push_back(f);
      }
    } else if ((key == FourCC("GPRI") || key == FourCC("GLPI")) && k.type == '?') {
      // GPRI: time (s), lat, lon, alt, two accuracies, speed, course, fix.
      // GLPI: time (s), lat, lon, alt, height, velocities north, east, down, heading.
      const bool raw = key == FourCC("GPRI");
      const size_t n = k.repeat;
      for (size_t i = 0; i < n; ++i) {
        const std::vector<double> v = Structure(k, i, s.types, s.scale);
        if (v.size() < 9) break;
        TelemetryFix f;
        f.timeMs = startMs + static_cast<int64_t>(std::llround(double(durationMs) * i / n));
        f.utcMs = payload.Utc(v[0]);
        const bool place =
            std::fabs(v[1]) <= 90 && std::fabs(v[2]) <= 180 && !(v[1] == 0 && v[2] == 0);
        f.latitude = place ? v[1] : NAN;
        f.longitude = place ? v[2] : NAN;
        f.altitudeM = v[3];
        f.speedKmh = (raw ? v[6] : std::hypot(v[5], v[6])) * 3.6;
        const double course = raw ? v[7] : v[8];
        if (course >= 0 && course < 360) f.headingDeg = course;
        f.valid = place && (!raw || v[8] != 0);
        (raw ? payload.raw : payload.estimated).push_back(f);
      }
    } else if (key == FourCC("ACCL")) {
      const size_t n = k.repeat;
      for (size_t i = 0; i < n; ++i) {
        const std::vector<double> v = Structure(k, i, s.types, s.scale);
        if (v.size() < 3) break;
        out.samples.push_back(
            {startMs + static_cast<int64_t>(std::llround(double(durationMs) * i / n)),
             v[0] / kStandardGravity, v[1] / kStandardGravity, v[2] / kStandardGravity});
      }
    }
  }
}

const MediaTrack* GpmfTrack(const MediaIndex& index) {
  for (const MediaTrack& t : index.tracks)
    if (t.sampleEntry == FourCC("gpmd") && !t.samples.empty()) return &t;
  return nullptr;
}

}  // namespace

void DecodeGpmfPayload(const uint8_t* data, size_t size, int64_t startMs, int64_t durationMs,
                       Telemetry& out) {
  if (size < 8 || BigEndian32(data) != FourCC("DEVC")) return;
  Payload payload;
  FindClock(data, size, 0, payload);
  Decode(data, size, 0, startMs, durationMs, payload, out);
  const auto& drone = payload.estimated.empty() ? payload.raw : payload.estimated;
  out.fixes.insert(out.fixes.end(), drone.begin(), drone.end());
}

bool ProbeGpmf(const MediaIndex& index, const std::string&) { return GpmfTrack(index) != nullptr; }

bool ReadGpmf(ReaderInput& in, Telemetry& out) {
  const MediaTrack* t = GpmfTrack(in.index);
  if (!t) return true;
  for (const MediaSample& s : t->samples) {
    if (in.firstTimedFixOnly && &s - t->samples.data() >= static_cast<long>(kProbeSamples)) break;
    const auto payload = ReadBytes(in.file, s.offset, std::min<uint32_t>(s.size, 16u << 20));
    // Other makers reuse the label for other payloads.
    if (payload.size() < 8 || BigEndian32(payload.data()) != FourCC("DEVC")) continue;
    DecodeGpmfPayload(payload.data(), payload.size(), s.timeMs, s.durationMs, out);
    if (in.firstTimedFixOnly)
      for (const TelemetryFix& f : out.fixes)
        if (HasUtc(f)) return true;
  }
  return true;
}
