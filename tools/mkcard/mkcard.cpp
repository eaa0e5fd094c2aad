// SPDX-License-Identifier: GPL-3.0-or-later
// mkcard: writes a demo memory card of the camera. Real H.264 clips from ffmpeg carry a
// synthetic drive: GPS fixes along a road route with speed and heading, G-sensor samples with
// road bumps, a hard stop in one recording and a knock in the camera-locked one, in three
// trips and every container layout the camera writes. The output is the same on every run.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ffmpegclip.h"
#include "recordingwriter.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

enum class Kind { Mp4Gps0, Mp4Track, Mov, Avi };

// What happens in a recording besides ordinary driving.
enum class Event {
  None,
  HardStop,  // an emergency stop from town speed at 5 s, standing, then pulling away gently
  Impact,    // a knock (a kerb strike) at 4.2 s that made the camera lock the recording
};

struct Recording {
  const char* name;
  Kind kind;
  int width, height;
  int gpsRate;       // fixes per second
  int startOffsetS;  // seconds after the card's first recording
  Event event;
};

constexpr int kSeconds = 10;      // length of each recording
constexpr int kGsensorRate = 10;  // samples per second
constexpr int kGsensorRange = 4;  // full scale in G

// Three trips: back-to-back recordings, then real gaps.
const Recording kRecordings[] = {
    {"FILE0001.MP4", Kind::Mp4Gps0, 1280, 720, 1, 0, Event::None},
    {"FILE0002.MP4", Kind::Mp4Gps0, 1280, 720, 1, 10, Event::None},
    {"FILG0003.MP4", Kind::Mp4Gps0, 1280, 720, 1, 20, Event::Impact},
    {"FILE0004.MP4", Kind::Mp4Gps0, 1280, 720, 1, 30, Event::None},
    {"MOVI0005.MOV", Kind::Mov, 1280, 720, 1, 1800, Event::None},
    {"MOVI0006.AVI", Kind::Avi, 1280, 720, 1, 1810, Event::None},
    {"FILE0007.MP4", Kind::Mp4Gps0, 1920, 1080, 10, 1820, Event::HardStop},
    {"FILE0008.MP4", Kind::Mp4Track, 1920, 1080, 10, 5400, Event::None},
    {"FILE0009.MP4", Kind::Mp4Track, 1920, 1080, 10, 5410, Event::None},
    {"FILE0010.MP4", Kind::Mp4Track, 1920, 1080, 10, 5420, Event::None},
};

// The two-channel card: front and rear files of the same moments, named as a common family of
// two-channel cameras names them (the channel letter last; the rear of one moment named a
// second later, as such cameras do when the second channel starts late; the locked pair in the
// RO folder). The telemetry is in the front files only; the rear shows another picture.
struct ChannelPair {
  const char* folder;
  const char* front;
  const char* rear;
  int startOffsetS;
  Event event;
};
const ChannelPair kTwoChannel[] = {
    {"Movie", "2026_0612_083000_0001F.MP4", "2026_0612_083000_0001R.MP4", 0, Event::None},
    {"Movie", "2026_0612_083010_0002F.MP4", "2026_0612_083011_0002R.MP4", 10, Event::None},
    {"Movie/RO", "2026_0612_083020_0003F.MP4", "2026_0612_083020_0003R.MP4", 20, Event::Impact},
    {"Movie", "2026_0612_083030_0004F.MP4", "2026_0612_083030_0004R.MP4", 30, Event::None},
};

// The camera clock: wall-clock time of the first recording, and the clock's offset from UTC
// (the GPS track layout stores UTC). The camera's clock runs on UTC, so on a machine set to
// UTC the three trips read in order; elsewhere the track-layout trip shifts by the zone.
constexpr FixTime kCardStart = {2026, 6, 12, 8, 30, 0};
constexpr int kClockUtcOffsetS = 0;

// A small deterministic generator so bumps look random but never change.
struct Lcg {
  uint32_t state;
  double Next() {  // in [-1, 1)
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1 << 23) - 1.0;
  }
};

// Road route as waypoints (degrees) the drive follows at varying speed.
struct Point {
  double lat, lon;
};
const Point kRoute[] = {
    {47.37690, 8.54170}, {47.37810, 8.54390}, {47.38020, 8.54420}, {47.38240, 8.54710},
    {47.38310, 8.55120}, {47.38190, 8.55530}, {47.38350, 8.55910}, {47.38620, 8.56080},
    {47.38810, 8.56470}, {47.39090, 8.56610}, {47.39320, 8.56980}, {47.39440, 8.57430},
};

struct DriveState {
  size_t leg = 0;
  Point at = kRoute[0];
  double speedKmh = 0;
  double heading = 0;
};

double HeadingTo(const Point& a, const Point& b) {
  const double dy = b.lat - a.lat;
  const double dx = (b.lon - a.lon) * std::cos(a.lat * M_PI / 180);
  double h = std::atan2(dx, dy) * 180 / M_PI;
  return h < 0 ? h + 360 : h;
}

// Moves along the route by dt seconds at the current speed, turning at the waypoints.
void Advance(DriveState& d, double dt) {
  double meters = d.speedKmh / 3.6 * dt;
  while (meters > 0 && d.leg + 1 < std::size(kRoute)) {
    const Point& to = kRoute[d.leg + 1];
    const double dy = (to.lat - d.at.lat) * 111320;
    const double dx = (to.lon - d.at.lon) * 111320 * std::cos(d.at.lat * M_PI / 180);
    const double left = std::hypot(dx, dy);
    d.heading = HeadingTo(d.at, to);
    if (left <= meters) {
      d.at = to;
      ++d.leg;
      meters -= left;
    } else {
      d.at.lat += (to.lat - d.at.lat) * meters / left;
      d.at.lon += (to.lon - d.at.lon) * meters / left;
      meters = 0;
    }
  }
  if (d.leg + 1 >= std::size(kRoute)) {  // end of the road: drive back
    d.leg = 0;
    d.at = kRoute[0];
  }
}

FixTime AddSeconds(FixTime t, int64_t s) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  std::time_t v = timegm(&tm) + s;
  gmtime_r(&v, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

struct Telemetry {
  std::vector<GpsInfo> fixes;
  std::vector<GSensorSample> samples;
};

// The hard stop: full braking builds up over 0.3 s to about 0.7 g (25 km/h lost a second),
// holds until the car stands, which then rocks back briefly; at 8.5 s, about a second later,
// it pulls away at an ordinary 6 km/h a second.
constexpr double kStopAt = 5.0, kStandUntil = 8.5;
constexpr double kStopKmhPerS = 25, kPullAwayKmhPerS = 6;

double TargetSpeed(const Recording& r, double second, double cruise) {
  if (r.event == Event::HardStop && second >= kStopAt && second < kStandUntil) return 0;
  return cruise;
}

double MaxChangePerS(const Recording& r, double second) {
  if (r.event != Event::HardStop || second < kStopAt) return 8;
  if (second < kStandUntil) return kStopKmhPerS * std::min(1.0, (second - kStopAt) / 0.3 + 0.1);
  return kPullAwayKmhPerS;
}

Telemetry MakeTelemetry(const Recording& r, DriveState& drive, Lcg& rng) {
  Telemetry t;
  const int fixCount = kSeconds * r.gpsRate;
  const double dt = 1.0 / r.gpsRate;
  std::vector<double> accelG;  // along the car, per fix: what the G-sensor feels
  double stoppedAt = -1;
  for (int i = 0; i < fixCount; ++i) {
    const double second = i * dt;
    const double cruise = 45 + 15 * std::sin((r.startOffsetS + second) / 9.0);
    const double before = drive.speedKmh;
    const double maxChange = MaxChangePerS(r, second) * dt;
    drive.speedKmh +=
        std::clamp(TargetSpeed(r, second, cruise) - drive.speedKmh, -maxChange, maxChange);
    if (drive.speedKmh < 0) drive.speedKmh = 0;
    if (r.event == Event::HardStop && stoppedAt < 0 && second > kStopAt && drive.speedKmh == 0)
      stoppedAt = second;
    accelG.push_back((drive.speedKmh - before) / 3.6 / dt / 9.81);
    Advance(drive, dt);
    const FixTime local = AddSeconds(kCardStart, r.startOffsetS + static_cast<int>(second));
    GpsInfo fix = MakeFix(drive.at.lat, drive.at.lon, 410 + static_cast<int>(5 * rng.Next()),
                          static_cast<int>(std::lround(drive.speedKmh)),
                          static_cast<int>(std::lround(drive.heading)), true, local);
    if (r.kind == Kind::Mp4Track) SetTrackTime(fix, AddSeconds(local, -kClockUtcOffsetS));
    // The first fixes of the card come before the receiver has a position.
    if (r.startOffsetS == 0 && i < 2) {
      fix.byValid = 0;
      fix.dblLatitude = fix.dblLongitude = 0;
    }
    t.fixes.push_back(fix);
  }
  const double perG = 128.0 / kGsensorRange;
  for (int i = 0; i < kSeconds * kGsensorRate; ++i) {
    const double second = double(i) / kGsensorRate;
    double x = 0.05 * rng.Next(), y = 0.05 * rng.Next(), z = 1.0 + 0.04 * rng.Next();
    if (i % 23 == 7) z += 0.35 * rng.Next();  // a bump in the road
    // The car's own acceleration along x (forward positive), as the fixes around it show.
    const size_t fix = std::min(accelG.size() - 1, static_cast<size_t>(second * r.gpsRate));
    x += accelG[fix];
    if (r.event == Event::HardStop) {
      if (second >= kStopAt && second < kStopAt + 0.4) z += 0.12;  // the nose dips
      if (stoppedAt > 0 && second >= stoppedAt && second < stoppedAt + 0.3)
        x += 0.25;  // rocks back
    }
    if (r.event == Event::Impact) {
      // A sharp knock from the front right, ringing out within two samples.
      if (i == 42) {
        x += 2.1;
        y -= 1.2;
        z += 0.7;
      }
      if (i == 43) {
        x -= 0.8;
        y += 0.4;
      }
    }
    auto q = [&](double g) {
      return static_cast<int8_t>(std::clamp(std::lround(g * perG), -127L, 127L));
    };
    t.samples.push_back({q(x), q(y), q(z)});
  }
  return t;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Bytes().Raw(data.data(), data.size());
}

uint32_t Be32At(const Bytes& b, size_t at) {
  const auto& d = b.data();
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) |
         d[at + 3];
}

std::string TimeText(const FixTime& t) {
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return s;
}

// A timed-metadata track that players leave alone; samples (if any) last a second each.
Bytes IdleTrak(uint32_t id, uint32_t samples, uint32_t perSecond, const Bytes& stco) {
  Bytes tkhd;
  tkhd.U8(0)
      .U8(0)
      .U8(0)
      .U8(0)
      .Be32(0)
      .Be32(0)
      .Be32(id)
      .Be32(0)
      .Be32(0)
      .Zeros(8)
      .Be16(0)
      .Be16(0)
      .Be16(0)
      .Be16(0);
  tkhd.Be32(0x10000).Zeros(12).Be32(0x10000).Zeros(12).Be32(0x40000000).Be32(0).Be32(0);
  Bytes hdlr;
  hdlr.Be32(0).Be32(0).Raw("meta", 4).Zeros(12).Raw("GPS\0", 4);
  Bytes mett;
  mett.Zeros(6).Be16(1).U8(0).Text("application/octet-stream").U8(0);
  Bytes stts = samples ? Bytes().Be32(0).Be32(1).Be32(samples).Be32(1000 / perSecond)
                       : Bytes().Be32(0).Be32(0);
  Bytes stsc = samples ? Bytes().Be32(0).Be32(1).Be32(1).Be32(1).Be32(1) : Bytes().Be32(0).Be32(0);
  Bytes stbl = Stsd({Box("mett", mett)}) + Box("stts", stts) + Box("stsc", stsc) +
               Stsz(samples ? sizeof(GpsInfo) : 0, samples) + stco;
  Bytes mdia = Mdhd(1000, samples * 1000ull / perSecond) + Box("hdlr", hdlr) +
               Box("minf", Box("nmhd", Bytes().Be32(0)) + Box("stbl", stbl));
  return Box("trak", Box("tkhd", tkhd) + Box("mdia", mdia));
}

// ffmpeg writes ftyp, free, mdat, moov. The telemetry goes after moov as top-level boxes; for
// the track layout the fixes go into a box before moov and four tracks are added to moov,
// the fifth track of the movie locating each fix. Nothing before moov moves.
Bytes BuildIso(const Bytes& clip, const Recording& r, const Telemetry& t, const FixTime& local) {
  size_t at = 0, moovAt = 0, moovSize = 0;
  while (at + 8 <= clip.size()) {
    const uint32_t size = Be32At(clip, at);
    if (std::memcmp(clip.data().data() + at + 4, "moov", 4) == 0) {
      moovAt = at;
      moovSize = size;
    }
    if (size < 8) break;
    at += size;
  }
  if (!moovSize || moovAt + moovSize != clip.size())
    throw std::runtime_error("unexpected clip layout");
  Bytes out = Bytes(clip).Truncate(moovAt);
  const Bytes moovPayload = Bytes().Raw(clip.data().data() + moovAt + 8, moovSize - 8);

  Bytes telemetry;
  if (r.kind == Kind::Mov) telemetry.Append(Idit(TimeText(local)));
  telemetry.Append(Gpsa(uint8_t(r.gpsRate))).Append(Gsea(kGsensorRate, kGsensorRange));

  if (r.kind == Kind::Mp4Track) {
    const uint32_t recordsAt = static_cast<uint32_t>(out.size() + 8);
    out.Append(Box("free", Bytes().Raw(t.fixes.data(), t.fixes.size() * sizeof(GpsInfo))));
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < t.fixes.size(); ++i)
      offsets.push_back(recordsAt + uint32_t(i * sizeof(GpsInfo)));
    // Tracks already there (video, audio) count towards the fifth.
    uint32_t tracks = 0;
    for (size_t p = 0; p + 8 <= moovPayload.size();) {
      const uint32_t size = Be32At(moovPayload, p);
      if (std::memcmp(moovPayload.data().data() + p + 4, "trak", 4) == 0) ++tracks;
      if (size < 8) break;
      p += size;
    }
    if (tracks > 4) throw std::runtime_error("too many tracks for the GPS track layout");
    Bytes moov = moovPayload;
    for (uint32_t id = tracks + 1; id <= 4; ++id) moov.Append(IdleTrak(id, 0, 1, Stco({})));
    moov.Append(IdleTrak(5, uint32_t(t.fixes.size()), uint32_t(r.gpsRate), Stco(offsets)));
    out.Append(Box("moov", moov));
  } else {
    out.Append(Box("moov", moovPayload));
    telemetry.Append(Gps0(t.fixes));
  }
  telemetry.Append(Gsen(t.samples));
  return out.Append(telemetry);
}

// ffmpeg's AVI is one RIFF; the camera's chunks go after the index, inside the RIFF.
Bytes BuildAvi(const Bytes& clip, const Telemetry& t, const FixTime& local) {
  if (clip.size() < 12 || std::memcmp(clip.data().data(), "RIFF", 4) != 0)
    throw std::runtime_error("not RIFF");
  Bytes extra = Chunk("IDIT", Bytes().Text(TimeText(local)));
  extra.Append(Chunk("gpsa", Bytes{1, 0, 0, 0}));
  extra.Append(Chunk("gsea", Bytes{kGsensorRate, kGsensorRange, 0, 0}));
  extra.Append(Chunk("gps0", Bytes().Raw(t.fixes.data(), t.fixes.size() * sizeof(GpsInfo))));
  extra.Append(Chunk("gsen", Bytes().Raw(t.samples.data(), t.samples.size() * 3)));
  if (extra.size() % 2) extra.U8(0);
  Bytes out = clip;
  const uint32_t riffSize = static_cast<uint32_t>(clip.size() + extra.size() - 8);
  for (int k = 0; k < 4; ++k) out[4 + k] = uint8_t(riffSize >> (8 * k));
  return out.Append(extra);
}

// Writes file into folder under a temporary name first, so a killed run leaves no half file.
void WriteInPlace(const fs::path& folder, const std::string& name, const Bytes& file) {
  const fs::path partial = folder / (name + ".part");
  WriteBytes(partial.string(), file);
  fs::rename(partial, folder / name);
  std::printf("%s\n", (folder / name).c_str());
}

ClipSpec FrontClip(const Recording& r) {
  ClipSpec recipe;
  recipe.width = r.width;
  recipe.height = r.height;
  recipe.fps = 30;
  recipe.seconds = kSeconds;
  recipe.container = r.kind == Kind::Avi ? "avi" : r.kind == Kind::Mov ? "mov" : "mp4";
  recipe.audio = true;
  return recipe;
}

// One recording with its telemetry, in the layout its kind names.
bool WriteRecordingFile(const fs::path& folder, const Recording& r, DriveState& drive, Lcg& rng) {
  const Telemetry t = MakeTelemetry(r, drive, rng);
  const std::string clipPath = MakeClip(FrontClip(r));
  if (clipPath.empty()) {
    std::fprintf(stderr, "mkcard: ffmpeg could not make the video for %s\n", r.name);
    return false;
  }
  const FixTime local = AddSeconds(kCardStart, r.startOffsetS);
  try {
    const Bytes clip = ReadAll(clipPath);
    WriteInPlace(folder, r.name,
                 r.kind == Kind::Avi ? BuildAvi(clip, t, local) : BuildIso(clip, r, t, local));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkcard: %s: %s\n", r.name, e.what());
    return false;
  }
  return true;
}

bool MakeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) std::fprintf(stderr, "mkcard: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
  return !ec;
}

int WriteOneChannelCard(const fs::path& root) {
  const fs::path media = root / "DCIM" / "100MEDIA";
  if (!MakeFolder(media)) return 2;
  DriveState drive;
  Lcg rng{20260612};
  for (const Recording& r : kRecordings) {
    if (r.startOffsetS == 1800 || r.startOffsetS == 5400) drive = DriveState{};  // a new trip
    if (!WriteRecordingFile(media, r, drive, rng)) return 1;
  }
  return 0;
}

int WriteTwoChannelCard(const fs::path& root) {
  DriveState drive;
  Lcg rng{20260612};
  ClipSpec rearRecipe;
  rearRecipe.width = 640;
  rearRecipe.height = 360;
  rearRecipe.fps = 30;
  rearRecipe.seconds = kSeconds;
  rearRecipe.source = "testsrc";  // another picture than the front's, so the two tell apart
  const std::string rearClip = MakeClip(rearRecipe);
  if (rearClip.empty()) {
    std::fprintf(stderr, "mkcard: ffmpeg could not make the rear video\n");
    return 1;
  }
  const Bytes rear = ReadAll(rearClip);
  for (const ChannelPair& pair : kTwoChannel) {
    const fs::path folder = root / "DCIM" / pair.folder;
    if (!MakeFolder(folder)) return 2;
    const Recording front{pair.front, Kind::Mp4Gps0, 1280, 720, 1, pair.startOffsetS, pair.event};
    if (!WriteRecordingFile(folder, front, drive, rng)) return 1;
    WriteInPlace(folder, pair.rear, rear);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool twoChannel = false;
  int arg = 1;
  if (argc == 3 && std::strcmp(argv[1], "--two-channel") == 0) {
    twoChannel = true;
    arg = 2;
  }
  if (argc != arg + 1 || argv[arg][0] == '-') {
    std::fprintf(stderr,
                 "usage: mkcard [--two-channel] FOLDER\n"
                 "  writes a demo memory card (DCIM/100MEDIA/...) into FOLDER; with\n"
                 "  --two-channel, one of a front and rear camera (DCIM/Movie/...)\n");
    return 2;
  }
  return twoChannel ? WriteTwoChannelCard(argv[arg]) : WriteOneChannelCard(argv[arg]);
}
