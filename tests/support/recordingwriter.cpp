// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordingwriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tarvik::test {

Bytes& Bytes::U8(uint8_t v) {
  m_data.push_back(v);
  return *this;
}
// Wider writers are built from narrower ones, high half first here and low half first in the Le
// versions: 0x1234 becomes 12 34 here and 34 12 there.
Bytes& Bytes::Be16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
Bytes& Bytes::Be32(uint32_t v) { return Be16(uint16_t(v >> 16)).Be16(uint16_t(v)); }
Bytes& Bytes::Be64(uint64_t v) { return Be32(uint32_t(v >> 32)).Be32(uint32_t(v)); }
Bytes& Bytes::Le16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
Bytes& Bytes::Le32(uint32_t v) { return Le16(uint16_t(v)).Le16(uint16_t(v >> 16)); }
Bytes& Bytes::Text(const std::string& s) { return Raw(s.data(), s.size()); }
Bytes& Bytes::Raw(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  m_data.insert(m_data.end(), b, b + n);
  return *this;
}
Bytes& Bytes::Zeros(size_t n) {
  m_data.insert(m_data.end(), n, 0);
  return *this;
}
Bytes& Bytes::Append(const Bytes& other) { return Raw(other.m_data.data(), other.size()); }
Bytes& Bytes::Truncate(size_t n) {
  // Only shortens; a length at or beyond the current size leaves the buffer as it is.
  if (n < m_data.size()) m_data.resize(n);
  return *this;
}
// The left operand is taken by value, so appending changes a copy and the caller's buffer stays
// intact.
Bytes operator+(Bytes a, const Bytes& b) { return a.Append(b); }

namespace {
// Copies exactly four characters without a terminator, so shorter codes need padding, as in "AVI
// ".
void Type(Bytes& b, const char* type) { b.Raw(type, 4); }
}  // namespace

// ---- ISO ----
Bytes BoxWithSize(uint32_t sizeField, const char* type, const Bytes& payload) {
  Bytes b;
  b.Be32(sizeField);
  Type(b, type);
  return b.Append(payload);
}
Bytes Box(const char* type, const Bytes& payload) {
  return BoxWithSize(static_cast<uint32_t>(payload.size() + 8), type, payload);
}
Bytes Ftyp(const char* brand) {
  Bytes p;
  Type(p, brand);
  p.Be32(0x200);
  Type(p, brand);
  Type(p, "mp41");
  return Box("ftyp", p);
}
Bytes Mdhd(uint32_t timescale, uint64_t duration, int version) {
  Bytes p;
  p.U8(uint8_t(version)).U8(0).U8(0).U8(0);
  if (version == 1) {
    p.Be64(0).Be64(0).Be32(timescale).Be64(duration);
  } else {
    p.Be32(0).Be32(0).Be32(timescale).Be32(uint32_t(duration));
  }
  p.Be16(0x55c4).Be16(0);
  return Box("mdhd", p);
}
Bytes VisualEntry(const char* type, uint16_t width, uint16_t height) {
  Bytes p;
  p.Zeros(6).Be16(1);  // reserved, data reference index
  p.Zeros(16);         // pre-defined and reserved
  p.Be16(width).Be16(height);
  p.Be32(0x00480000).Be32(0x00480000).Be32(0).Be16(1);
  p.Zeros(32).Be16(0x18).Be16(0xffff);
  return Box(type, p);
}
Bytes StsdWithCount(uint32_t count, const std::vector<Bytes>& entries) {
  Bytes p;
  p.Be32(0).Be32(count);
  for (const auto& e : entries) p.Append(e);
  return Box("stsd", p);
}
Bytes Stsd(const std::vector<Bytes>& entries) {
  return StsdWithCount(static_cast<uint32_t>(entries.size()), entries);
}
Bytes Stsz(uint32_t sampleSize, uint32_t count) {
  return Box("stsz", Bytes().Be32(0).Be32(sampleSize).Be32(count));
}
Bytes Stco(const std::vector<uint32_t>& offsets) {
  Bytes p;
  p.Be32(0).Be32(static_cast<uint32_t>(offsets.size()));
  for (uint32_t o : offsets) p.Be32(o);
  return Box("stco", p);
}
Bytes VideoTrak(uint16_t width, uint16_t height, uint32_t timescale, uint64_t duration,
                const char* entry, int mdhdVersion) {
  Bytes stbl = Box("stbl", Stsd({VisualEntry(entry, width, height)}) + Stsz(0, 0) + Stco({}));
  Bytes mdia = Box("mdia", Mdhd(timescale, duration, mdhdVersion) + Box("minf", stbl));
  return Box("trak", mdia);
}
Bytes TableTrak(const Bytes& stsz, const Bytes& stco) {
  return Box("trak", Box("mdia", Box("minf", Box("stbl", stsz + stco))));
}
Bytes Gps0(const std::vector<GpsInfo>& fixes) {
  return Box("gps0", Bytes().Raw(fixes.data(), fixes.size() * sizeof(GpsInfo)));
}
Bytes Gsen(const std::vector<GSensorSample>& samples) {
  return Box("gsen", Bytes().Raw(samples.data(), samples.size() * sizeof(GSensorSample)));
}
Bytes Gpsa(uint8_t rate) { return Box("gpsa", Bytes{rate, 0, 0, 0}); }
Bytes Gsea(uint8_t rate, uint8_t range) { return Box("gsea", Bytes{rate, range, 0, 0}); }
Bytes Idit(const std::string& text) { return Box("IDIT", Bytes().Text(text)); }

// ---- RIFF ----
Bytes ChunkWithSize(uint32_t sizeField, const char* id, const Bytes& data) {
  Bytes b;
  Type(b, id);
  b.Le32(sizeField);
  return b.Append(data);
}
Bytes Chunk(const char* id, const Bytes& data) {
  return ChunkWithSize(static_cast<uint32_t>(data.size()), id, data);
}
Bytes ListWithSize(uint32_t sizeField, const char* type, const Bytes& contents) {
  Bytes b;
  Type(b, "LIST");
  b.Le32(sizeField);
  Type(b, type);
  return b.Append(contents);
}
Bytes List(const char* type, const Bytes& contents) {
  return ListWithSize(static_cast<uint32_t>(contents.size() + 4), type, contents);
}
Bytes Riff(const Bytes& contents) {
  Bytes b;
  Type(b, "RIFF");
  b.Le32(static_cast<uint32_t>(contents.size() + 4));
  Type(b, "AVI ");
  return b.Append(contents);
}
Bytes Avih(uint32_t microSecPerFrame, uint32_t totalFrames) {
  Bytes d;
  d.Le32(microSecPerFrame).Le32(0).Le32(0).Le32(0x10).Le32(totalFrames);
  d.Le32(0).Le32(1).Le32(0).Le32(0).Le32(0);  // initial frames, streams, buffer, width, height
  d.Le32(1000).Le32(uint32_t(1000000000ull / (microSecPerFrame ? microSecPerFrame : 1)));
  d.Le32(0).Le32(0);
  return Chunk("avih", d);
}
Bytes StrhVideo() {
  Bytes d;
  Type(d, "vids");
  Type(d, "H264");
  d.Zeros(48);
  return Chunk("strh", d);
}
Bytes StrhAudio() {
  Bytes d;
  Type(d, "auds");
  d.Zeros(52);
  return Chunk("strh", d);
}
Bytes StrfVideo(int32_t width, int32_t height) {
  Bytes d;
  d.Le32(40).Le32(uint32_t(width)).Le32(uint32_t(height)).Le16(1).Le16(24);
  Type(d, "H264");
  d.Zeros(20);
  return Chunk("strf", d);
}
Bytes StrfAudio() {
  return Chunk("strf", Bytes().Le16(1).Le16(1).Le32(8000).Le32(16000).Le16(2).Le16(16));
}

// ---- telemetry ----
double DegreesToNmea(double degrees) {
  double whole = std::trunc(degrees);
  return whole * 100 + (degrees - whole) * 60;
}
void SetGps0Time(GpsInfo& fix, const FixTime& t) {
  fix.byYear = t.year ? uint8_t(t.year - 2000) : 0;
  fix.byMonth = uint8_t(t.month);
  fix.byDay = uint8_t(t.day);
  fix.byHour = uint8_t(t.hour);
  fix.byMinute = uint8_t(t.minute);
  fix.bySecond = uint8_t(t.second);
}
void SetTrackTime(GpsInfo& fix, const FixTime& t) {
  fix.byYear = t.year ? uint8_t(t.year - 1900) : 0;
  fix.byMonth = uint8_t(t.month - 1);
  fix.byDay = uint8_t(t.day);
  fix.byHour = uint8_t(t.hour);
  fix.byMinute = uint8_t(t.minute);
  fix.bySecond = uint8_t(t.second);
}
GpsInfo MakeFix(double latitudeDeg, double longitudeDeg, int altitude, int speedKmh, int headingDeg,
                bool valid, FixTime time, bool trailer) {
  GpsInfo f{};
  f.dblLatitude = DegreesToNmea(latitudeDeg);
  f.dblLongitude = DegreesToNmea(longitudeDeg);
  f.iAltitude = altitude;
  f.usSpeed = uint16_t(speedKmh);
  SetGps0Time(f, time);
  f.byDirection = uint8_t(((headingDeg % 360) + 360) % 360 / 2);
  f.byValid = valid ? 1 : 0;
  if (trailer) {
    f.abyTrailer[0] = kGpsTrailer0;
    f.abyTrailer[1] = kGpsTrailer1;
  }
  return f;
}

// ---- whole recordings ----
namespace {
// Without gps0 the rates, the IDIT text and the sensor samples are still written; only the fixes
// are left out.
Bytes TelemetryBoxes(const RecordingSpec& s, bool withGps0) {
  Bytes b;
  if (!s.idit.empty()) b.Append(Idit(s.idit));
  b.Append(Gpsa(s.gpsRate)).Append(Gsea(s.gsensorRate, s.gsensorRange));
  if (withGps0) b.Append(Gps0(s.fixes));
  if (!s.samples.empty()) b.Append(Gsen(s.samples));
  return b;
}

Bytes Movie(const RecordingSpec& s, uint64_t gpsRecordsAt, uint64_t spacing) {
  Bytes moov;
  moov.Append(Box("mvhd", Bytes().Zeros(100)));
  moov.Append(VideoTrak(s.width, s.height, 1000, s.durationMs, s.videoEntry));
  if (s.gpsLayout == GpsLayout::GpsTrack) {
    for (int i = 0; i < 3; ++i) moov.Append(TableTrak(Stsz(0, 0), Stco({})));
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < s.fixes.size(); ++i)
      offsets.push_back(static_cast<uint32_t>(gpsRecordsAt + i * spacing));
    const Bytes stsz = Stsz(sizeof(GpsInfo), uint32_t(s.fixes.size()));
    if (s.gpsTrackHandler || s.gpsTrackEntry) {
      Bytes stbl = stsz + Stco(offsets);
      if (s.gpsTrackEntry) stbl = Stsd({Box(s.gpsTrackEntry, Bytes().Zeros(8))}) + stbl;
      Bytes mdia;
      if (s.gpsTrackHandler)
        mdia.Append(Box("hdlr", Bytes().Be32(0).Be32(0).Raw(s.gpsTrackHandler, 4).Zeros(13)));
      mdia.Append(Box("minf", Box("stbl", stbl)));
      moov.Append(Box("trak", Box("mdia", mdia)));
    } else {
      moov.Append(TableTrak(stsz, Stco(offsets)));
    }
  }
  if (s.gpsLayout == GpsLayout::Gps0InMoov) moov.Append(TelemetryBoxes(s, true));
  return Box("moov", moov);
}
}  // namespace

Layout IsoRecording(const RecordingSpec& s) {
  const Bytes ftyp = Ftyp(s.videoEntry[0] == 'h' ? "isom" : "mp42");
  const bool track = s.gpsLayout == GpsLayout::GpsTrack;
  // A spacing too small to hold a record counts as none, and the fixes are then stored together.
  const bool spread = track && s.trackRecordSpacing >= sizeof(GpsInfo);
  // mdat holds the track's fixes (together first, or spread through it) and the media data.
  Layout mdat;
  uint64_t mdatPayload = s.mediaBytes;
  if (track && !spread) {
    mdat.push_back({Bytes().Raw(s.fixes.data(), s.fixes.size() * sizeof(GpsInfo)), 0});
    mdatPayload += s.fixes.size() * sizeof(GpsInfo);
  } else if (spread) {
    for (const GpsInfo& f : s.fixes)
      mdat.push_back({Bytes().Raw(&f, sizeof f), s.trackRecordSpacing - sizeof f});
    // Spread fixes lie within the media bytes, and mdat grows only if they need more room: with
    // 4096 media bytes and a spacing of 1000, 3 fixes leave it at 4096 and 10 raise it to 10000.
    // Fixes stored together are added on top instead.
    mdatPayload = std::max<uint64_t>(mdatPayload, s.fixes.size() * s.trackRecordSpacing);
  }
  const uint64_t used = LayoutSize(mdat);
  // The rest of the payload becomes a hole. The payload is at least as large as what the fixes
  // use, so this unsigned subtraction cannot wrap.
  mdat.push_back({Bytes(), mdatPayload - used});
  Bytes mdatHeader;
  mdatHeader.Be32(static_cast<uint32_t>(mdatPayload + 8));
  mdatHeader.Raw("mdat", 4);

  // With moov in front, its own length shifts the fixes it points to, so it is built once to
  // measure it and again with the real offsets.
  const size_t moovSize = Movie(s, 0, 0).size();  // the offsets do not change its size
  const uint64_t mdatAt = s.moovFirst ? ftyp.size() + moovSize : ftyp.size();
  // The 8 skips the mdat header, since the offsets must point at the records themselves.
  const Bytes moov = Movie(s, mdatAt + 8, spread ? s.trackRecordSpacing : sizeof(GpsInfo));
  const bool topLevel = s.gpsLayout == GpsLayout::Gps0TopLevel;
  const Bytes tail = s.gpsLayout == GpsLayout::Gps0InMoov ? Bytes() : TelemetryBoxes(s, topLevel);

  Layout layout;
  layout.push_back({ftyp, 0});
  if (s.moovFirst) layout.push_back({moov, 0});
  layout.push_back({mdatHeader, 0});
  layout.insert(layout.end(), mdat.begin(), mdat.end());
  if (!s.moovFirst) layout.push_back({moov, 0});
  layout.push_back({tail, 0});
  return layout;
}

Layout AviRecording(const RecordingSpec& s) {
  const uint32_t usPerFrame = 33333;
  // 60000 ms give 60000000 / 33333 = 1800 frames. The product is formed in 64 bits because longer
  // durations would overflow 32.
  const uint32_t frames = static_cast<uint32_t>(uint64_t(s.durationMs) * 1000 / usPerFrame);
  Bytes strl = List("strl", StrhVideo() + StrfVideo(s.width, s.height));
  Bytes hdrl = Avih(usPerFrame, frames).Append(strl);
  // Every layout other than None puts the fixes into the header list here, GpsTrack included.
  if (s.gpsLayout != GpsLayout::None) {
    if (!s.idit.empty()) hdrl.Append(Chunk("IDIT", Bytes().Text(s.idit)));
    hdrl.Append(Chunk("gpsa", Bytes{s.gpsRate, 0, 0, 0}));
    hdrl.Append(Chunk("gsea", Bytes{s.gsensorRate, s.gsensorRange, 0, 0}));
    hdrl.Append(Chunk("gps0", Bytes().Raw(s.fixes.data(), s.fixes.size() * sizeof(GpsInfo))));
    if (!s.samples.empty())
      hdrl.Append(Chunk("gsen", Bytes().Raw(s.samples.data(), s.samples.size() * 3)));
  }
  const Bytes hdrlList = List("hdrl", hdrl);
  // Rounded down to a multiple of four, 4098 to 4096, so the chunk after the media starts at an
  // even offset without a pad byte.
  const uint64_t media = s.mediaBytes & ~uint64_t(3);
  Bytes movi;
  // Written by hand because List would need the media as real bytes, while here it is a hole. The
  // size counts "movi" and the media.
  movi.Raw("LIST", 4).Le32(static_cast<uint32_t>(media + 4)).Raw("movi", 4);
  Bytes idx1 = Chunk("idx1", Bytes().Zeros(16));
  Bytes riff;
  // movi holds only its 12 header bytes, so the media is added separately; the leading 4 stands
  // for "AVI ".
  riff.Raw("RIFF", 4)
      .Le32(static_cast<uint32_t>(4 + hdrlList.size() + movi.size() + media + idx1.size()))
      .Raw("AVI ", 4);
  return {{riff + hdrlList + movi, 0}, {Bytes(), media}, {idx1, 0}};
}

uint64_t LayoutSize(const Layout& layout) {
  uint64_t n = 0;
  for (const auto& s : layout) n += s.bytes.size() + s.hole;
  return n;
}

Bytes Flatten(const Layout& layout) {
  Bytes b;
  // Holes take real memory here, so this suits small recordings; WriteLayout avoids that cost.
  for (const auto& s : layout) b.Append(s.bytes).Zeros(s.hole);
  return b;
}

void WriteLayout(const std::string& path, const Layout& layout) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  uint64_t at = 0;
  for (const auto& s : layout) {
    const auto& d = s.bytes.data();
    size_t done = 0;
    while (done < d.size()) {
      // A write may store fewer bytes than asked, so the loop continues from what is done. The
      // explicit offset lets the next segment start beyond a hole without a seek.
      ssize_t n = ::pwrite(fd, d.data() + done, d.size() - done, static_cast<off_t>(at + done));
      if (n <= 0) {
        ::close(fd);
        throw std::runtime_error("cannot write " + path);
      }
      done += static_cast<size_t>(n);
    }
    at += d.size() + s.hole;
  }
  // A hole at the end has no later write to extend the file over it, so the length is set
  // explicitly.
  if (::ftruncate(fd, static_cast<off_t>(at)) != 0 || ::close(fd) != 0)
    throw std::runtime_error("cannot finish " + path);
}

void WriteBytes(const std::string& path, const Bytes& bytes) { WriteLayout(path, {{bytes, 0}}); }

}  // namespace tarvik::test
