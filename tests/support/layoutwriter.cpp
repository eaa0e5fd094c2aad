// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutwriter.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tarvik::test {

namespace {

constexpr int64_t kEpoch1904 = 2082844800;
constexpr double kKnots = 1.852;
constexpr double kGravity = 9.80665;

uint32_t FloatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}
uint64_t DoubleBits(double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  return v;
}
Bytes& LeFloat(Bytes& b, float f) { return b.Le32(FloatBits(f)); }
Bytes& LeDouble(Bytes& b, double d) {
  const uint64_t v = DoubleBits(d);
  return b.Le32(static_cast<uint32_t>(v)).Le32(static_cast<uint32_t>(v >> 32));
}
Bytes& BeDouble(Bytes& b, double d) { return b.Be64(DoubleBits(d)); }

std::tm Utc(int64_t ms) {
  const time_t t = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

double Nmea(double degrees) {
  const double a = std::fabs(degrees);
  const double whole = std::floor(a);
  return whole * 100 + (a - whole) * 60;
}

Bytes Mvhd(const LayoutRecipe& s) {
  Bytes p;
  const uint32_t created = s.creationUnix ? static_cast<uint32_t>(s.creationUnix + kEpoch1904) : 0;
  p.Be32(0).Be32(created).Be32(created).Be32(1000).Be32(s.durationMs);
  p.Be32(0x00010000).Be16(0x0100).Zeros(10);
  const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (uint32_t m : matrix) p.Be32(m);
  p.Zeros(24).Be32(3);
  return Box("mvhd", p);
}

Bytes Hdlr(const char* type) {
  Bytes p;
  p.Be32(0).Be32(0).Raw(type, 4).Zeros(12).U8(0);
  return Box("hdlr", p);
}

Bytes Tkhd(uint32_t id, uint32_t durationMs, uint16_t width, uint16_t height) {
  Bytes p;
  p.Be32(3).Be32(0).Be32(0).Be32(id).Be32(0).Be32(durationMs).Zeros(8).Be16(0).Be16(0);
  p.Be16(0).Be16(0);
  const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (uint32_t m : matrix) p.Be32(m);
  p.Be32(uint32_t(width) << 16).Be32(uint32_t(height) << 16);
  return Box("tkhd", p);
}

Bytes VideoTrack(const LayoutRecipe& s) {
  Bytes stbl =
      Box("stbl", Stsd({VisualEntry("avc1", 1280, 720)}) + Box("stts", Bytes().Be32(0).Be32(0)) +
                      Box("stsc", Bytes().Be32(0).Be32(0)) + Stsz(0, 0) + Stco({}));
  Bytes minf = Box("minf", Box("vmhd", Bytes().Be32(1).Zeros(8)) + stbl);
  Bytes mdia = Box("mdia", Mdhd(1000, s.durationMs) + Hdlr("vide") + minf);
  return Box("trak", Tkhd(1, s.durationMs, 1280, 720) + mdia);
}

// A timed metadata track of the samples at the offsets, each lasting deltaMs.
Bytes MetaTrack(uint32_t id, const char* handler, const Bytes& entry,
                const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& sizes,
                uint32_t deltaMs, uint32_t durationMs) {
  Bytes stsd;
  stsd.Be32(0).Be32(1).Append(entry);
  Bytes stsz;
  stsz.Be32(0).Be32(0).Be32(static_cast<uint32_t>(sizes.size()));
  for (uint32_t v : sizes) stsz.Be32(v);
  Bytes stts;
  stts.Be32(0).Be32(1).Be32(static_cast<uint32_t>(sizes.size())).Be32(deltaMs);
  Bytes stsc;
  stsc.Be32(0).Be32(1).Be32(1).Be32(1).Be32(1);
  Bytes stbl = Box("stbl", Box("stsd", stsd) + Box("stts", stts) + Box("stsc", stsc) +
                               Box("stsz", stsz) + Stco(offsets));
  Bytes minf = Box("minf", Box("nmhd", Bytes().Be32(0)) + stbl);
  Bytes mdia = Box("mdia", Mdhd(1000, durationMs) + Hdlr(handler) + minf);
  return Box("trak", Tkhd(id, durationMs, 0, 0) + mdia);
}

Bytes SampleEntry(const char* type, const Bytes& extra = Bytes()) {
  Bytes p;
  p.Zeros(6).Be16(1).Append(extra);
  return Box(type, p);
}

Bytes Tx3gEntry() {
  Bytes p;
  // display flags, justification, background colour, default text box, style record
  p.Be32(0).U8(1).U8(0xff).Zeros(4).Zeros(8).Be16(0).Be16(0).Be16(1).U8(0).U8(12);
  p.Zeros(4);
  p.Append(Box("ftab", Bytes().Be16(1).Be16(1).U8(4).Text("Sans")));
  return SampleEntry("tx3g", p);
}

// A whole recording: ftyp, mdat of the samples (offsets from its payload), moov.
struct Assembly {
  Bytes ftyp = Ftyp("isom");
  Bytes mdat;
  uint64_t mdatHole = 0;
  uint64_t MdatPayloadAt() const { return ftyp.size() + 8; }
  uint32_t Add(const Bytes& sample) {
    const uint32_t at = static_cast<uint32_t>(MdatPayloadAt() + mdat.size());
    mdat.Append(sample);
    return at;
  }
  Layout Finish(const Bytes& moov, const Bytes& tail = Bytes()) const {
    Bytes head = ftyp;
    head.Be32(static_cast<uint32_t>(mdat.size() + mdatHole + 8)).Raw("mdat", 4).Append(mdat);
    return {{head, mdatHole}, {moov + tail, 0}};
  }
};

Bytes FreeGpsBlock(const LayoutFix& f, FreeGpsRecord record) {
  const std::tm t = Utc(f.utcMs);
  Bytes b;
  b.Be32(0x8000).Raw("free", 4).Raw("GPS ", 4).Le32(0x4c);
  if (record == FreeGpsRecord::ScaledIntegers)
    b.Text("IQS_A7_20150417").U8(0);
  else
    b.Zeros(16);
  b.Zeros(0x30 - b.size());
  const char ns = f.latitude < 0 ? 'S' : 'N', ew = f.longitude < 0 ? 'W' : 'E';
  if (record == FreeGpsRecord::Doubles) {
    b.Le32(t.tm_hour).Le32(t.tm_min).Le32(t.tm_sec).U8(f.valid ? 'A' : 'V').Zeros(3);
    LeDouble(b, Nmea(f.latitude)).U8(ns).Zeros(7);
    LeDouble(b, Nmea(f.longitude)).U8(ew).Zeros(7);
    LeDouble(b, f.speedKmh / kKnots);
    LeDouble(b, f.headingDeg);
    b.Le32(t.tm_year + 1900 - 2000).Le32(t.tm_mon + 1).Le32(t.tm_mday).Zeros(12);
  } else {
    b.Le32(t.tm_hour).Le32(t.tm_min).Le32(t.tm_sec);
    b.Le32(t.tm_year + 1900 - 2000).Le32(t.tm_mon + 1).Le32(t.tm_mday);
    b.U8(f.valid ? 'A' : 'V').U8(ns).U8(ew).U8(0);
    if (record == FreeGpsRecord::ScaledIntegers) {
      b.Le32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(std::fabs(f.latitude) * 1e7))));
      b.Le32(
          static_cast<uint32_t>(static_cast<int32_t>(std::lround(std::fabs(f.longitude) * 1e7))));
      b.Le32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.speedKmh / 3.6 * 100))));
      LeFloat(b, static_cast<float>(f.altitudeM * 1000));
    } else {
      LeFloat(b, static_cast<float>(Nmea(f.latitude)));
      LeFloat(b, static_cast<float>(Nmea(f.longitude)));
      LeFloat(b, static_cast<float>(f.speedKmh / kKnots));
      LeFloat(b, static_cast<float>(f.headingDeg));
    }
  }
  b.Zeros(0xb0 - b.size());
  return b;
}

Layout FreeGps(const LayoutRecipe& s) {
  // Blocks at the 32 KiB steps of the file, as the cameras write them, media data between.
  const Bytes ftyp = Ftyp("isom");
  const uint64_t spacing =
      std::max<uint64_t>(0x8000, (s.freeGpsSpacing + 0x7fff) / 0x8000 * 0x8000);
  uint64_t at = ftyp.size() + 8;
  Layout mdat;
  std::vector<std::pair<uint32_t, uint32_t>> list;
  uint64_t next = (at + 0x7fff) / 0x8000 * 0x8000;
  mdat.push_back({Bytes(), next - at});
  at = next;
  for (const LayoutFix& f : s.fixes) {
    const Bytes block = FreeGpsBlock(f, s.freeGpsRecord);
    list.push_back({static_cast<uint32_t>(at), 0x8000});
    mdat.push_back({block, spacing - block.size()});
    at += spacing;
  }
  mdat.push_back({Bytes(), s.mediaBytes});
  at += s.mediaBytes;
  Bytes moov = Mvhd(s) + VideoTrack(s);
  if (s.freeGpsIndexed) {
    Bytes gps;
    gps.Be32(0x101).Be32(static_cast<uint32_t>(list.size()));
    for (auto [offset, size] : list) gps.Be32(offset).Be32(size);
    moov.Append(Box("gps ", gps));
  }
  Bytes head = ftyp;
  head.Be32(static_cast<uint32_t>(at - ftyp.size())).Raw("mdat", 4);
  Layout out{{head, 0}};
  out.insert(out.end(), mdat.begin(), mdat.end());
  out.push_back({Box("moov", moov), 0});
  return out;
}

}  // namespace

std::vector<LayoutFix> DriveFixes(int count, int64_t startUtcMs, int stepMs, double latitude,
                                  double longitude) {
  std::vector<LayoutFix> fixes;
  for (int i = 0; i < count; ++i) {
    LayoutFix f;
    f.latitude = latitude + i * 1e-4;
    f.longitude = longitude + i * 2e-4;
    f.altitudeM = 500 + i;
    f.speedKmh = 36 + i;
    f.headingDeg = 45 + i;
    f.utcMs = startUtcMs + int64_t(i) * stepMs;
    fixes.push_back(f);
  }
  return fixes;
}

std::string NmeaSentences(const std::vector<LayoutFix>& fixes) {
  auto sentence = [](const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail + "\r\n";
  };
  std::string out;
  for (const LayoutFix& f : fixes) {
    const std::tm t = Utc(f.utcMs);
    const int ms = static_cast<int>(((f.utcMs % 1000) + 1000) % 1000);
    char time[16], date[8], lat[20], lon[20], body[160];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec, ms);
    std::snprintf(date, sizeof date, "%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
    std::snprintf(lat, sizeof lat, "%09.4f,%c", Nmea(f.latitude), f.latitude < 0 ? 'S' : 'N');
    std::snprintf(lon, sizeof lon, "%010.4f,%c", Nmea(f.longitude), f.longitude < 0 ? 'W' : 'E');
    std::snprintf(body, sizeof body, "GPGGA,%s,%s,%s,%d,08,0.9,%.1f,M,47.0,M,,", time, lat, lon,
                  f.valid ? 1 : 0, f.altitudeM);
    out += sentence(body);
    std::snprintf(body, sizeof body, "GPRMC,%s,%c,%s,%s,%.3f,%.2f,%s,,,A", time,
                  f.valid ? 'A' : 'V', lat, lon, f.speedKmh / kKnots, f.headingDeg, date);
    out += sentence(body);
  }
  return out;
}

namespace {
Bytes Klv(const char* key, char type, uint8_t size, uint16_t repeat, const Bytes& data) {
  Bytes b;
  b.Raw(key, 4).U8(static_cast<uint8_t>(type)).U8(size).Be16(repeat).Append(data);
  while (b.size() % 4) b.U8(0);
  return b;
}
}  // namespace

Bytes GpmfPayload(const std::vector<LayoutFix>& fixes, bool gps9,
                  const std::vector<std::array<double, 3>>& accel) {
  Bytes gps;
  if (!fixes.empty()) {
    const std::tm t = Utc(fixes.front().utcMs);
    char u[20];
    std::snprintf(u, sizeof u, "%02d%02d%02d%02d%02d%02d.%03d", t.tm_year % 100, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<int>(((fixes.front().utcMs % 1000) + 1000) % 1000));
    Bytes data;
    if (gps9) {
      gps.Append(Klv("TYPE", 'c', 1, 9, Bytes().Text("lllllllSS")));
      Bytes scal;
      for (uint32_t v : {10000000u, 10000000u, 1000u, 1000u, 100u, 1u, 1000u, 100u, 1u})
        scal.Be32(v);
      gps.Append(Klv("SCAL", 'l', 4, 9, scal));
      for (const LayoutFix& f : fixes) {
        const int64_t days = f.utcMs / 86400000 - 10957;
        const int64_t msOfDay = f.utcMs % 86400000;
        data.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.latitude * 1e7))));
        data.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.longitude * 1e7))));
        data.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.altitudeM * 1000))));
        data.Be32(static_cast<uint32_t>(std::lround(f.speedKmh / 3.6 * 1000)));
        data.Be32(static_cast<uint32_t>(std::lround(f.speedKmh / 3.6 * 100)));
        data.Be32(static_cast<uint32_t>(days)).Be32(static_cast<uint32_t>(msOfDay));
        data.Be16(150).Be16(f.valid ? 3 : 0);
      }
      gps.Append(Klv("GPS9", '?', 32, static_cast<uint16_t>(fixes.size()), data));
    } else {
      gps.Append(Klv("GPSU", 'U', 16, 1, Bytes().Text(u).Zeros(16 - std::strlen(u))));
      gps.Append(Klv("GPSF", 'L', 4, 1, Bytes().Be32(fixes.front().valid ? 3 : 0)));
      Bytes scal;
      for (uint32_t v : {10000000u, 10000000u, 1000u, 1000u, 100u}) scal.Be32(v);
      gps.Append(Klv("SCAL", 'l', 4, 5, scal));
      for (const LayoutFix& f : fixes) {
        data.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.latitude * 1e7))));
        data.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.longitude * 1e7))));
        data.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.altitudeM * 1000))));
        data.Be32(static_cast<uint32_t>(std::lround(f.speedKmh / 3.6 * 1000)));
        data.Be32(static_cast<uint32_t>(std::lround(f.speedKmh / 3.6 * 100)));
      }
      gps.Append(Klv("GPS5", 'l', 20, static_cast<uint16_t>(fixes.size()), data));
    }
  }
  Bytes streams;
  if (!fixes.empty()) streams.Append(Klv("STRM", 0, 1, static_cast<uint16_t>(gps.size()), gps));
  if (!accel.empty()) {
    Bytes acc;
    acc.Append(Klv("SCAL", 's', 2, 1, Bytes().Be16(100)));
    Bytes data;
    for (const auto& a : accel)
      for (double v : a)
        data.Be16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * kGravity * 100))));
    acc.Append(Klv("ACCL", 's', 6, static_cast<uint16_t>(accel.size()), data));
    streams.Append(Klv("STRM", 0, 1, static_cast<uint16_t>(acc.size()), acc));
  }
  Bytes devc;
  devc.Append(Klv("DVID", 'L', 4, 1, Bytes().Be32(1)));
  devc.Append(Klv("DVNM", 'c', 1, 6, Bytes().Text("Camera")));
  devc.Append(streams);
  return Klv("DEVC", 0, 1, static_cast<uint16_t>(devc.size()), devc);
}

Layout LayoutRecording(LayoutKind kind, const LayoutRecipe& s) {
  if (kind == LayoutKind::FreeGps) return FreeGps(s);
  Assembly a;
  Bytes moov = Mvhd(s) + VideoTrack(s);
  Bytes tail;
  const auto& fixes = s.fixes;
  switch (kind) {
    case LayoutKind::Gpmf: {
      // One payload a second: the fixes and samples of that second.
      const uint32_t seconds = std::max<uint32_t>(1, s.durationMs / 1000);
      std::vector<uint32_t> offsets, sizes;
      for (uint32_t k = 0; k < seconds; ++k) {
        std::vector<LayoutFix> part;
        for (const LayoutFix& f : fixes)
          if ((f.utcMs - fixes.front().utcMs) / 1000 == k) part.push_back(f);
        std::vector<std::array<double, 3>> acc;
        for (size_t i = 0; i < s.accel.size(); ++i)
          if (i * seconds / s.accel.size() == k) acc.push_back(s.accel[i]);
        const Bytes payload = GpmfPayload(part, s.gps9, acc);
        offsets.push_back(a.Add(payload));
        sizes.push_back(static_cast<uint32_t>(payload.size()));
      }
      moov.Append(MetaTrack(2, "meta", SampleEntry("gpmd", Bytes().Be32(0)), offsets, sizes, 1000,
                            s.durationMs));
      break;
    }
    case LayoutKind::Camm: {
      // One sample per fix (type 6) then per acceleration (type 3), each 100 ms long.
      std::vector<uint32_t> offsets, sizes;
      for (const LayoutFix& f : fixes) {
        Bytes p;
        p.Le16(0).Le16(6);
        const double gpsSeconds = (f.utcMs - 315964800000LL) / 1000.0;
        LeDouble(p, gpsSeconds);
        p.Le32(f.valid ? 3 : 0);
        LeDouble(p, f.latitude);
        LeDouble(p, f.longitude);
        LeFloat(p, static_cast<float>(f.altitudeM));
        LeFloat(p, 5);
        LeFloat(p, 5);
        const double v = f.speedKmh / 3.6, h = f.headingDeg * M_PI / 180;
        LeFloat(p, static_cast<float>(v * std::sin(h)));
        LeFloat(p, static_cast<float>(v * std::cos(h)));
        LeFloat(p, 0);
        LeFloat(p, 1);
        offsets.push_back(a.Add(p));
        sizes.push_back(static_cast<uint32_t>(p.size()));
      }
      for (const auto& acc : s.accel) {
        Bytes p;
        p.Le16(0).Le16(3);
        for (double v : acc) LeFloat(p, static_cast<float>(v * kGravity));
        offsets.push_back(a.Add(p));
        sizes.push_back(static_cast<uint32_t>(p.size()));
      }
      const uint32_t step =
          fixes.size() > 1 ? static_cast<uint32_t>(fixes[1].utcMs - fixes[0].utcMs) : 1000;
      moov.Append(MetaTrack(2, "meta", SampleEntry("camm"), offsets, sizes, step, s.durationMs));
      break;
    }
    case LayoutKind::NmeaTrack: {
      std::vector<uint32_t> offsets, sizes;
      for (const LayoutFix& f : fixes) {
        const std::string text = s.subtitle.empty() ? NmeaSentences({f}) : s.subtitle;
        Bytes p;
        p.Be16(static_cast<uint16_t>(text.size())).Text(text);
        offsets.push_back(a.Add(p));
        sizes.push_back(static_cast<uint32_t>(p.size()));
      }
      const uint32_t step =
          fixes.size() > 1 ? static_cast<uint32_t>(fixes[1].utcMs - fixes[0].utcMs) : 1000;
      moov.Append(MetaTrack(2, "text", Tx3gEntry(), offsets, sizes, step, s.durationMs));
      break;
    }
    case LayoutKind::NmeaBox: {
      Bytes gps;
      for (const LayoutFix& f : fixes) {
        const std::string lines = NmeaSentences({f});
        for (size_t at = 0; at < lines.size();) {
          const size_t end = lines.find('\n', at) + 1;
          gps.Text("[" + std::to_string(f.utcMs) + "]" + lines.substr(at, end - at));
          at = end;
        }
      }
      Bytes accel;
      for (size_t i = 0; i < s.accel.size(); ++i) {
        accel.Be32(static_cast<uint32_t>(i * s.durationMs / s.accel.size()));
        for (double v : s.accel[i])
          accel.Be16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 10))));
      }
      accel.Be32(0xffffffffu);
      Bytes children = Box("gps ", gps) + Box("3gf ", accel);
      if (!fixes.empty())
        children.Append(Box("sttm", Bytes().Be64(static_cast<uint64_t>(fixes.front().utcMs))));
      tail = Box("free", children);
      break;
    }
    case LayoutKind::Iso6709: {
      const LayoutFix& f = fixes.front();
      if (s.loci) {
        Bytes p;
        p.Be32(0).Be16(0x15c7).Text("Home").U8(0).U8(0);
        p.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.longitude * 65536))));
        p.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.latitude * 65536))));
        p.Be32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(f.altitudeM * 65536))));
        p.Text("Earth").U8(0).U8(0);
        moov.Append(Box("udta", Box("loci", p)));
      } else {
        char text[64];
        std::snprintf(text, sizeof text, "%+08.4f%+09.4f%+06.1f/", f.latitude, f.longitude,
                      f.altitudeM);
        Bytes p;
        p.Be16(static_cast<uint16_t>(std::strlen(text))).Be16(0x15c7).Text(text);
        Bytes xyz;
        xyz.Be32(static_cast<uint32_t>(p.size() + 8)).U8(0xA9).Text("xyz").Append(p);
        moov.Append(Box("udta", xyz));
      }
      break;
    }
    case LayoutKind::FreeGps:
    case LayoutKind::Plain:
      break;
  }
  a.mdatHole = s.mediaBytes;
  if (a.mdat.size() == 0 && a.mdatHole == 0) a.mdat.Zeros(16);
  return a.Finish(Box("moov", moov), tail);
}

}  // namespace tarvik::test
