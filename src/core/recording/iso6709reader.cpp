// SPDX-License-Identifier: GPL-3.0-or-later
// One position for the whole recording, as phones and action cameras write it: moov/udta ©xyz
// (ISO 6709 text such as "+33.1268-117.3273+012.0/") or the 3GPP loci box.
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/recording/isobox.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/tarvikvideoparser.h"

namespace {

constexpr uint32_t kXyz = 0xA978797A;  // "©xyz"

const BoxRef* Find(const MediaIndex& index, uint32_t type) {
  for (const BoxRef& b : index.udta)
    if (b.type == type) return &b;
  return nullptr;
}

// "+DD.DDDD+DDD.DDDD[+AAA.A]/": signed decimal degrees (the degree form the writers use).
bool ParseIso6709(const std::string& text, TelemetryFix& f) {
  const char* p = text.c_str();
  char* end = nullptr;
  if (*p != '+' && *p != '-') return false;
  const double lat = std::strtod(p, &end);
  if (end == p || (*end != '+' && *end != '-')) return false;
  p = end;
  const double lon = std::strtod(p, &end);
  if (end == p) return false;
  if (*end == '+' || *end == '-') {
    p = end;
    const double alt = std::strtod(p, &end);
    if (end != p) f.altitudeM = alt;
  }
  if (!(std::fabs(lat) <= 90 && std::fabs(lon) <= 180)) return false;
  f.latitude = lat;
  f.longitude = lon;
  f.valid = true;
  return true;
}

}  // namespace

bool ProbeIso6709(const MediaIndex& index, const std::string&) {
  return Find(index, kXyz) || Find(index, FourCC("loci"));
}

bool ReadIso6709(ReaderInput& in, Telemetry& out) {
  TelemetryFix f;
  if (const BoxRef* xyz = Find(in.index, kXyz)) {
    const auto p = ReadPayload(in.file, *xyz, 256);
    if (p.size() >= 4) {
      const size_t n = std::min<size_t>(BigEndian16(p.data()), p.size() - 4);
      if (ParseIso6709(std::string(reinterpret_cast<const char*>(p.data() + 4), n), f))
        out.fixes.push_back(f);
    }
  } else if (const BoxRef* loci = Find(in.index, FourCC("loci"))) {
    // Version and flags, language, a zero-terminated name, the role, then 16.16 fixed-point
    // longitude, latitude and altitude.
    const auto p = ReadPayload(in.file, *loci, 1024);
    size_t at = 6;
    while (at < p.size() && p[at] != 0) ++at;
    at += 2;  // the name's terminator and the role
    if (at + 12 <= p.size()) {
      const double lon = static_cast<int32_t>(BigEndian32(&p[at])) / 65536.0;
      const double lat = static_cast<int32_t>(BigEndian32(&p[at + 4])) / 65536.0;
      const double alt = static_cast<int32_t>(BigEndian32(&p[at + 8])) / 65536.0;
      if (std::fabs(lat) <= 90 && std::fabs(lon) <= 180) {
        f.latitude = lat;
        f.longitude = lon;
        f.altitudeM = alt;
        f.valid = true;
        out.fixes.push_back(f);
      }
    }
  }
  return true;
}

bool FifthTrackHoldsFixes(const MediaIndex& index) {
  if (index.tracks.size() < 5) return false;
  const MediaTrack& t = index.tracks[4];
  return TrackMayHoldCameraFixes(t.handler, t.sampleEntry, t.fixedSampleSize);
}

bool TrackMayHoldCameraFixes(uint32_t handler, uint32_t sampleEntry, uint32_t fixedSampleSize) {
  if (fixedSampleSize != 32) return false;
  for (const char* h : {"text", "sbtl", "subt", "vide", "soun"})
    if (handler == FourCC(*reinterpret_cast<const char(*)[5]>(h))) return false;
  for (const char* e : {"gpmd", "camm", "tx3g", "text", "wvtt", "stpp", "c608", "mp4s"})
    if (sampleEntry == FourCC(*reinterpret_cast<const char(*)[5]>(e))) return false;
  return true;
}
