// SPDX-License-Identifier: GPL-3.0-or-later
// NMEA sentences wherever a recording keeps them: samples of a text track, lines in a top-level
// "free" box with a millisecond prefix, or a file beside the recording.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/recording/isobox.h"
#include "core/recording/layoutreaders.h"
#include "core/recording/tarvikvideoparser.h"

namespace {

constexpr double kKnotsToKmh = 1.852;
// A sidecar larger than this is no track log of one recording.
constexpr uint64_t kMaxSidecar = 64ull << 20;

std::vector<std::string> Fields(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t comma = s.find(',', from);
    out.push_back(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

bool Number(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// ddmm.mmmm with its hemisphere as signed degrees.
bool Coordinate(const std::string& value, const std::string& hemisphere, double limit,
                double& deg) {
  double v = 0;
  if (!Number(value, v) || v < 0) return false;
  const double whole = std::floor(v / 100);
  const double minutes = v - whole * 100;
  if (minutes >= 60) return false;
  deg = whole + minutes / 60;
  if (deg > limit) return false;
  if (hemisphere == "S" || hemisphere == "W")
    deg = -deg;
  else if (hemisphere != "N" && hemisphere != "E")
    return false;
  return true;
}

// hhmmss(.sss) as ms of the day; -1 when malformed.
int64_t TimeOfDay(const std::string& s) {
  double v = 0;
  if (s.size() < 6 || !Number(s, v)) return -1;
  const int hh = std::atoi(s.substr(0, 2).c_str());
  const int mm = std::atoi(s.substr(2, 2).c_str());
  const double ss = v - std::floor(v / 100) * 100;
  if (hh > 23 || mm > 59 || ss >= 61) return -1;
  return (hh * 3600 + mm * 60) * 1000 + std::llround(ss * 1000);
}

bool ChecksumOk(const std::string& line, std::string& body) {
  const size_t star = line.rfind('*');
  body = line.substr(1, star == std::string::npos ? std::string::npos : star - 1);
  if (star == std::string::npos) return true;  // some writers leave it off
  if (star + 3 > line.size()) return false;
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return std::strtoul(line.substr(star + 1, 2).c_str(), nullptr, 16) == sum;
}

struct Pending {
  int64_t dayMs = -1;
  bool hasRmc = false, hasGga = false;
  TelemetryFix fix;
};

void Flush(Pending& p, std::vector<TelemetryFix>& fixes) {
  if (p.hasRmc || p.hasGga) fixes.push_back(p.fix);
  p = Pending{};
}

// A NMEA body holds only printable ASCII.
std::string CleanLine(const char* b, const char* e) {
  std::string s(b, e);
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The lines of text; NUL and CR end a line too.
template <typename F>
void EachLine(const char* text, size_t size, F&& f) {
  const char* p = text;
  const char* end = text + size;
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\n' && *q != '\r' && *q != '\0') ++q;
    if (q > p) f(p, q);
    p = q + 1;
  }
}

bool IsTextTrack(const MediaTrack& t) {
  return (t.handler == FourCC("text") || t.handler == FourCC("sbtl") ||
          t.sampleEntry == FourCC("tx3g") || t.sampleEntry == FourCC("text")) &&
         !t.samples.empty();
}

// The text of one text-track sample: a u16 length, then the text.
std::string SampleText(CParserFile& file, const MediaSample& s) {
  const auto bytes = ReadBytes(file, s.offset, std::min<uint32_t>(s.size, 1 << 16));
  if (bytes.size() < 2) return {};
  const size_t n = std::min<size_t>(BigEndian16(bytes.data()), bytes.size() - 2);
  return std::string(reinterpret_cast<const char*>(bytes.data() + 2), n);
}

bool LooksLikeNmea(const std::string& text) {
  for (const char* s : {"RMC,", "GGA,"}) {
    const size_t at = text.find(s);
    if (at != std::string::npos && at >= 3 && text[at - 3] == '$') return true;
  }
  return false;
}

std::string SidecarOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? path.substr(0, dot)
                               : path;
  for (const char* ext : {".nmea", ".NMEA", ".gps"}) {
    struct stat st {};
    const std::string candidate = stem + ext;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) <= kMaxSidecar)
      return candidate;
  }
  return {};
}

// Fixes at their UTC relative to the first timed one; untimed ones one second apart.
void TimeByUtc(std::vector<TelemetryFix>& fixes) {
  int64_t first = kNoUtc;
  for (const TelemetryFix& f : fixes)
    if (HasUtc(f)) {
      first = f.utcMs;
      break;
    }
  for (size_t i = 0; i < fixes.size(); ++i)
    fixes[i].timeMs = (first != kNoUtc && HasUtc(fixes[i])) ? fixes[i].utcMs - first
                                                            : static_cast<int64_t>(i) * 1000;
}

}  // namespace

void ParseNmea(const char* text, size_t size, std::vector<TelemetryFix>& fixes) {
  Pending p;
  EachLine(text, size, [&](const char* b, const char* e) {
    const char* dollar = static_cast<const char*>(std::memchr(b, '$', static_cast<size_t>(e - b)));
    if (!dollar) return;
    const std::string line = CleanLine(dollar, e);
    std::string body;
    if (line.size() < 7 || !ChecksumOk(line, body)) return;
    const std::vector<std::string> f = Fields(body);
    if (f[0].size() != 5) return;
    const std::string kind = f[0].substr(2);
    if (kind != "RMC" && kind != "GGA") return;
    const int64_t day = f.size() > 1 ? TimeOfDay(f[1]) : -1;
    if (p.dayMs != day || (kind == "RMC" && p.hasRmc) || (kind == "GGA" && p.hasGga))
      Flush(p, fixes);
    p.dayMs = day;
    TelemetryFix& fix = p.fix;
    if (kind == "RMC") {
      if (f.size() < 10) return;
      p.hasRmc = true;
      double lat = NAN, lon = NAN;
      const bool place = Coordinate(f[3], f[4], 90, lat) && Coordinate(f[5], f[6], 180, lon);
      fix.latitude = place ? lat : NAN;
      fix.longitude = place ? lon : NAN;
      fix.valid = f[2] == "A" && place;
      double v = 0;
      fix.speedKmh = Number(f[7], v) ? v * kKnotsToKmh : 0;
      fix.headingDeg = Number(f[8], v) ? v : NAN;
      if (day >= 0 && f[9].size() == 6) {
        const int dd = std::atoi(f[9].substr(0, 2).c_str());
        const int mo = std::atoi(f[9].substr(2, 2).c_str());
        const int yy = std::atoi(f[9].substr(4, 2).c_str());
        const int64_t midnight = UtcMsOf(2000 + yy, mo, dd, 0, 0, 0);
        if (midnight != kNoUtc) fix.utcMs = midnight + day;
      }
    } else {
      if (f.size() < 10) return;
      p.hasGga = true;
      double v = 0;
      if (Number(f[9], v)) fix.altitudeM = v;
      if (!p.hasRmc) {
        double lat = NAN, lon = NAN;
        const bool place = Coordinate(f[2], f[3], 90, lat) && Coordinate(f[4], f[5], 180, lon);
        fix.latitude = place ? lat : NAN;
        fix.longitude = place ? lon : NAN;
        fix.valid = place && std::atoi(f[6].c_str()) > 0;
      }
    }
  });
  Flush(p, fixes);
}

// ---- nmea-track ----
bool ProbeNmeaTrack(const MediaIndex& index, const std::string&) {
  for (const MediaTrack& t : index.tracks)
    if (IsTextTrack(t)) return true;
  return false;
}

bool ReadNmeaTrack(ReaderInput& in, Telemetry& out) {
  for (const MediaTrack& t : in.index.tracks) {
    if (!IsTextTrack(t)) continue;
    bool any = false;
    for (const MediaSample& s : t.samples) {
      if (in.firstTimedFixOnly && &s - t.samples.data() >= static_cast<long>(kProbeSamples)) break;
      const std::string text = SampleText(in.file, s);
      std::vector<TelemetryFix> fixes;
      ParseNmea(text.data(), text.size(), fixes);
      for (size_t k = 0; k < fixes.size(); ++k) {
        fixes[k].timeMs =
            s.timeMs + static_cast<int64_t>(k) * s.durationMs / static_cast<int64_t>(fixes.size());
        out.fixes.push_back(fixes[k]);
        any = true;
        if (in.firstTimedFixOnly && HasUtc(fixes[k])) return true;
      }
      // A subtitle track of another kind: look no further than its first samples.
      if (!any && &s - t.samples.data() >= 8 && !LooksLikeNmea(text)) break;
    }
    if (any) return true;
  }
  return true;
}

// ---- nmea-box ----
// A top-level free box whose first child is "gps ", "3gf " or "sttm".
bool ProbeNmeaBox(const MediaIndex& index, const std::string&) {
  for (const BoxRef& b : index.topLevel) {
    if (b.type != FourCC("free") || b.size < 8) continue;
    const uint32_t child = BigEndian32(b.lead + 4);
    if (child == FourCC("gps ") || child == FourCC("3gf ") || child == FourCC("sttm")) return true;
  }
  return false;
}

namespace {
bool FindNmeaChildren(CParserFile& file, const MediaIndex& index, std::vector<BoxRef>& children) {
  for (const BoxRef& b : index.topLevel) {
    if (b.type != FourCC("free") || b.size < 8) continue;
    const auto head = ReadBytes(file, b.payload, 8);
    if (head.size() < 8) continue;
    const uint32_t type = BigEndian32(head.data() + 4);
    if (type != FourCC("gps ") && type != FourCC("3gf ") && type != FourCC("sttm")) continue;
    uint64_t at = b.payload;
    const uint64_t end = b.payload + b.size;
    while (at + 8 <= end) {
      const auto h = ReadBytes(file, at, 8);
      if (h.size() < 8) break;
      const uint64_t size = BigEndian32(h.data());
      if (size < 8 || size > end - at) break;
      children.push_back({BigEndian32(h.data() + 4), at, at + 8, size - 8});
      at += size;
    }
    return true;
  }
  return false;
}
}  // namespace

bool ReadNmeaBox(ReaderInput& in, Telemetry& out) {
  std::vector<BoxRef> children;
  if (!FindNmeaChildren(in.file, in.index, children)) return true;  // a plain free box
  int64_t start = kNoUtc;
  for (const BoxRef& c : children) {
    if (c.type != FourCC("sttm") || c.size < 8) continue;
    const auto v = ReadPayload(in.file, c, 8);
    if (v.size() == 8) start = static_cast<int64_t>(BigEndian64(v.data()));
  }
  for (const BoxRef& c : children) {
    if (c.type == FourCC("gps ")) {
      // "[1767268800000]$GPRMC,...": the lines of one stamp are parsed together, so that its
      // GGA and RMC make one fix; a line without a stamp keeps the last one.
      int64_t stamp = kNoUtc;
      std::string chunk;
      auto flush = [&] {
        std::vector<TelemetryFix> fixes;
        ParseNmea(chunk.data(), chunk.size(), fixes);
        for (TelemetryFix& f : fixes) {
          if (start == kNoUtc) start = stamp;
          f.timeMs = stamp - start;
          if (!HasUtc(f)) f.utcMs = stamp;
          out.fixes.push_back(f);
        }
        chunk.clear();
      };
      // For the start time the first lines are enough.
      const auto text = ReadPayload(in.file, c, in.firstTimedFixOnly ? 1024 : 16 << 20);
      EachLine(reinterpret_cast<const char*>(text.data()), text.size(),
               [&](const char* b, const char* e) {
                 const char* body = b;
                 if (*b == '[') {
                   const char* close = static_cast<const char*>(std::memchr(b, ']', e - b));
                   if (!close) return;
                   const int64_t ms = std::strtoll(std::string(b + 1, close).c_str(), nullptr, 10);
                   if (ms != stamp && !chunk.empty()) flush();
                   stamp = ms;
                   body = close + 1;
                 }
                 if (stamp == kNoUtc) return;
                 chunk.append(body, e);
                 chunk += '\n';
               });
      if (!chunk.empty()) flush();
    } else if (c.type == FourCC("3gf ") && !in.firstTimedFixOnly) {
      const auto data = ReadPayload(in.file, c, 16 << 20);
      for (size_t k = 0; k + 10 <= data.size(); k += 10) {
        const uint32_t ms = BigEndian32(&data[k]);
        if (ms == 0xFFFFFFFFu) break;
        auto axis = [&](size_t at) {
          return static_cast<int16_t>(BigEndian16(&data[k + at])) / 10.0;
        };
        out.samples.push_back({static_cast<int64_t>(ms), axis(4), axis(6), axis(8)});
      }
    }
  }
  // Samples count from the recording's start like the fixes: their first stamp is the start.
  if (!out.samples.empty()) {
    const int64_t first = out.samples.front().timeMs;
    for (GSensorPoint& s : out.samples) s.timeMs -= first;
  }
  return true;
}

// ---- sidecar ----
bool ProbeSidecar(const MediaIndex&, const std::string& path) {
  return !path.empty() && !SidecarOf(path).empty();
}

bool ReadSidecar(ReaderInput& in, Telemetry& out) {
  const std::string sidecar = SidecarOf(in.path);
  CParserFile file;
  if (sidecar.empty() || !file.Open(sidecar, out.error)) return false;
  const auto text = ReadBytes(file, 0, static_cast<size_t>(file.GetLength()));
  ParseNmea(reinterpret_cast<const char*>(text.data()), text.size(), out.fixes);
  TimeByUtc(out.fixes);
  return true;
}
