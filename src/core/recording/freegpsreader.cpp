// SPDX-License-Identifier: GPL-3.0-or-later
// The budget chipsets' layout: one GPS block a second in "free" boxes inside mdat, whose payload
// starts with "GPS ", listed by a "gps " box in moov (offset and size per block) or, without
// that list, found at the 32 KiB steps the cameras write them at.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/recording/isobox.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/tarvikvideoparser.h"

namespace {

constexpr uint64_t kStep = 0x8000;
constexpr size_t kBlockBytes = 0xb0;  // what any known record of a block needs
constexpr double kKnotsToKmh = 1.852;

uint32_t Le32(const uint8_t* p) { return LittleEndian32(p); }
float LeFloat(const uint8_t* p) {
  const uint32_t v = Le32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
double LeDouble(const uint8_t* p) {
  const uint64_t v = uint64_t(Le32(p)) | (uint64_t(Le32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// DDDMM.MMMM as degrees; NaN when it is none.
double FromNmea(double v) {
  if (!std::isfinite(v) || v < 0) return NAN;
  const double whole = std::floor(v / 100);
  const double minutes = v - whole * 100;
  return minutes < 60 ? whole + minutes / 60 : NAN;
}

bool IsBlock(const uint8_t* d, size_t n) {
  return n >= 12 && std::memcmp(d + 4, "free", 4) == 0 && std::memcmp(d + 8, "GPS ", 4) == 0;
}

bool Hemisphere(uint8_t c, char plus, char minus) { return c == plus || c == minus; }

// One block, offsets from the box's start. False when it holds no record this reader knows.
bool DecodeBlock(const uint8_t* d, size_t n, TelemetryFix& f) {
  if (n < 0x5c) return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double lat = NAN, lon = NAN;
  char ns = 0, ew = 0;
  char status = 0;
  if ((d[0x48] == 'A' || d[0x48] == 'V') && Hemisphere(d[0x49], 'N', 'S') &&
      Hemisphere(d[0x4a], 'E', 'W')) {
    hour = static_cast<int>(Le32(d + 0x30));
    minute = static_cast<int>(Le32(d + 0x34));
    second = static_cast<int>(Le32(d + 0x38));
    year = static_cast<int>(Le32(d + 0x3c));
    month = static_cast<int>(Le32(d + 0x40));
    day = static_cast<int>(Le32(d + 0x44));
    status = static_cast<char>(d[0x48]);
    ns = static_cast<char>(d[0x49]);
    ew = static_cast<char>(d[0x4a]);
    if (std::memcmp(d + 16, "IQS", 3) == 0) {
      // Scaled integers: degrees * 1e7, m/s * 100, altitude in mm as a float.
      lat = std::fabs(static_cast<int32_t>(Le32(d + 0x4c)) / 1e7);
      lon = std::fabs(static_cast<int32_t>(Le32(d + 0x50)) / 1e7);
      f.speedKmh = static_cast<int32_t>(Le32(d + 0x54)) / 100.0 * 3.6;
      f.altitudeM = LeFloat(d + 0x58) / 1000.0;
    } else {
      double rawLat = LeFloat(d + 0x4c), rawLon = LeFloat(d + 0x50);
      f.speedKmh = LeFloat(d + 0x54) * kKnotsToKmh;
      f.headingDeg = LeFloat(d + 0x58);
      // Some cameras repeat the position as doubles, with the altitude.
      if (n >= 0xa8) {
        const double lat2 = LeDouble(d + 0x70), lon2 = LeDouble(d + 0x80);
        if (std::fabs(lat2 - rawLat) < 0.001 && std::fabs(lon2 - rawLon) < 0.001) {
          rawLat = lat2;
          rawLon = lon2;
          f.altitudeM = LeDouble(d + 0xa0);
        }
      }
      lat = FromNmea(rawLat);
      lon = FromNmea(rawLon);
    }
  } else if ((d[0x3c] == 'A' || d[0x3c] == 'V') && Hemisphere(d[0x48], 'N', 'S') &&
             Hemisphere(d[0x58], 'E', 'W') && n >= 0x7c) {
    // Doubles: the time first, the date after the position.
    hour = static_cast<int>(Le32(d + 0x30));
    minute = static_cast<int>(Le32(d + 0x34));
    second = static_cast<int>(Le32(d + 0x38));
    status = static_cast<char>(d[0x3c]);
    lat = FromNmea(LeDouble(d + 0x40));
    ns = static_cast<char>(d[0x48]);
    lon = FromNmea(LeDouble(d + 0x50));
    ew = static_cast<char>(d[0x58]);
    f.speedKmh = LeDouble(d + 0x60) * kKnotsToKmh;
    f.headingDeg = LeDouble(d + 0x68);
    year = static_cast<int>(Le32(d + 0x70));
    month = static_cast<int>(Le32(d + 0x74));
    day = static_cast<int>(Le32(d + 0x78));
  } else {
    return false;
  }
  if (!std::isfinite(f.speedKmh) || f.speedKmh < 0) f.speedKmh = 0;
  if (!std::isfinite(f.headingDeg) || f.headingDeg < 0 || f.headingDeg >= 360) f.headingDeg = NAN;
  const bool place = std::isfinite(lat) && std::isfinite(lon) && lat <= 90 && lon <= 180;
  f.latitude = place ? (ns == 'S' ? -lat : lat) : NAN;
  f.longitude = place ? (ew == 'W' ? -lon : lon) : NAN;
  f.valid = status == 'A' && place;
  if (year < 2000) year += 2000;
  f.utcMs = UtcMsOf(year, month, day, hour, minute, second);
  return true;
}

const BoxRef* IndexBox(const MediaIndex& index) {
  for (const BoxRef& b : index.moovChildren)
    if (b.type == FourCC("gps ") && b.size >= 8) return &b;
  return nullptr;
}

// Adds the block at offset (its box start) and gives its box size; false when there is none.
// The box header is read first, so that a scan reads 12 bytes where there is no block.
bool TakeBlock(CParserFile& file, uint64_t offset, size_t limit, Telemetry& out,
               uint64_t* boxSize = nullptr) {
  const auto head = ReadBytes(file, offset, 12);
  if (!IsBlock(head.data(), head.size())) return false;
  if (boxSize) *boxSize = BigEndian32(head.data());
  const auto block = ReadBytes(file, offset, std::min(limit, kBlockBytes));
  TelemetryFix f;
  if (!DecodeBlock(block.data(), block.size(), f)) return true;
  f.timeMs = static_cast<int64_t>(out.fixes.size()) * 1000;  // one block a second
  out.fixes.push_back(f);
  return true;
}

}  // namespace

bool ProbeFreeGps(const MediaIndex& index, const std::string&) {
  if (IndexBox(index)) return true;
  for (const BoxRef& b : index.topLevel)
    if (b.type == FourCC("mdat") && std::memcmp(b.lead, "\0\0", 2) == 0 &&
        IsBlock(b.lead, sizeof b.lead))
      return true;
  return false;
}

bool FreeGpsScanFinds(CParserFile& file, const MediaIndex& index, int probes) {
  for (const BoxRef& b : index.topLevel) {
    if (b.type != FourCC("mdat")) continue;
    uint64_t at = (b.payload + kStep - 1) / kStep * kStep;
    for (int k = 0; k < probes && at + 12 <= b.payload + b.size; ++k, at += kStep) {
      const auto head = ReadBytes(file, at, 12);
      if (IsBlock(head.data(), head.size())) return true;
    }
  }
  return false;
}

bool ReadFreeGps(ReaderInput& in, Telemetry& out) {
  auto done = [&] {
    return in.firstTimedFixOnly && !out.fixes.empty() && HasUtc(out.fixes.back());
  };
  if (const BoxRef* list = IndexBox(in.index)) {
    const auto table = ReadPayload(in.file, *list, 8 + 8ull * 86400);
    const uint32_t count = table.size() >= 8 ? BigEndian32(table.data() + 4) : 0;
    for (uint32_t k = 0; k < count && 8 + 8ull * (k + 1) <= table.size() && !done(); ++k) {
      const uint32_t offset = BigEndian32(&table[8 + 8 * k]);
      const uint32_t size = BigEndian32(&table[8 + 8 * k + 4]);
      TakeBlock(in.file, offset, size, out);
    }
    return true;
  }
  // No list: the blocks at the top of mdat and at its 32 KiB steps.
  for (const BoxRef& b : in.index.topLevel) {
    if (b.type != FourCC("mdat")) continue;
    const uint64_t end = b.payload + b.size;
    uint64_t at = b.payload;
    while (at + 12 <= end && !done()) {
      uint64_t size = 0;
      if (TakeBlock(in.file, at, kBlockBytes, out, &size)) {
        at += std::max<uint64_t>(size, 12);  // past the block, to the next step
      } else {
        ++at;
      }
      at = (at + kStep - 1) / kStep * kStep;
    }
  }
  return true;
}
