// SPDX-License-Identifier: GPL-3.0-or-later
// The telemetry layouts of other cameras: each fixture reads back as written, and exiftool (the
// peer) reads the same positions and times from it; the public action-camera samples give their
// fixes and times; a recording without telemetry is a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/recording/layoutreaders.h"
#include "core/recording/telemetryreaders.h"
#include "layoutwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

constexpr int64_t kT0 = 1767268800000;  // 2026-01-01 12:00:00 UTC
const std::string kGoPro = std::string(TARVIK_SOURCE_DIR) + "/tests/data/gopro/";

struct PeerFix {
  double latitude = NAN, longitude = NAN;
  int64_t utcMs = kNoUtc;
};

// "2026:01:01 12:00:01.5Z" as UTC ms.
int64_t ExifTime(const std::string& text) {
  int y, mo, d, h, mi;
  double s;
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) != 6) return kNoUtc;
  return UtcMsOf(y, mo, d, h, mi, s);
}

// What exiftool finds in the recording's embedded documents (or its main group for a single
// position), in document order.
std::vector<PeerFix> ExiftoolFixes(const std::string& path) {
  const ProcessResult r = RunProcess({"/usr/bin/exiftool", "-ee", "-a", "-n", "-G3", "-s",
                                      "-GPSLatitude", "-GPSLongitude", "-GPSDateTime", path});
  EXPECT_EQ(r.status, 0) << r.err;
  // A document may hold several fixes: its k-th latitude, longitude and time belong together.
  std::map<std::string, std::vector<PeerFix>> docs;
  std::map<std::string, std::map<std::string, size_t>> seen;
  std::vector<std::string> order;
  for (const std::string& line : SplitLines(r.out)) {
    // "[Doc3]          GPSLatitude                     : 48.1374"
    const size_t close = line.find(']');
    const size_t colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos)
      continue;
    const std::string doc = line.substr(1, close - 1);
    std::string tag = line.substr(close + 1, colon - close - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    const std::string value = line.substr(colon + 3);
    if (!docs.count(doc)) order.push_back(doc);
    const size_t k = seen[doc][tag]++;
    std::vector<PeerFix>& fixes = docs[doc];
    if (fixes.size() <= k) fixes.resize(k + 1);
    if (tag == "GPSLatitude") fixes[k].latitude = std::atof(value.c_str());
    if (tag == "GPSLongitude") fixes[k].longitude = std::atof(value.c_str());
    if (tag == "GPSDateTime") fixes[k].utcMs = ExifTime(value);
  }
  std::vector<PeerFix> out;
  for (const std::string& doc : order)
    for (const PeerFix& f : docs[doc])
      if (std::isfinite(f.latitude)) out.push_back(f);
  return out;
}

Telemetry Read(const std::string& path, RecordingProbe* probeOut = nullptr) {
  const RecordingProbe probe = ProbeRecording(path);
  if (probeOut) *probeOut = probe;
  Telemetry t;
  EXPECT_TRUE(ReadProbedTelemetry(path, probe, t)) << path << ": " << t.error;
  return t;
}

struct LayoutCase {
  const char* what;
  LayoutKind kind;
  const char* id;
  LayoutRecipe recipe;
  double degrees;    // how close the positions come back (the layout's own precision)
  bool timed;        // the layout carries UTC per fix
  bool speed;        // and speed
  bool peer = true;  // exiftool reads this layout
};

LayoutRecipe Recipe(int fixes, int stepMs = 1000) {
  LayoutRecipe s;
  s.fixes = DriveFixes(fixes, kT0, stepMs);
  s.creationUnix = kT0 / 1000;
  s.durationMs = static_cast<uint32_t>(std::max(1000, fixes * stepMs));
  return s;
}

std::vector<LayoutCase> Cases() {
  std::vector<LayoutCase> cases;
  LayoutRecipe s = Recipe(6);
  cases.push_back(
      {"freegps with its list, float record", LayoutKind::FreeGps, "freegps", s, 2e-5, true, true});
  s.freeGpsIndexed = false;
  cases.push_back(
      {"freegps found by scanning mdat", LayoutKind::FreeGps, "freegps", s, 2e-5, true, true});
  s.freeGpsRecord = FreeGpsRecord::Doubles;
  cases.push_back({"freegps double record", LayoutKind::FreeGps, "freegps", s, 1e-7, true, true});
  s.freeGpsRecord = FreeGpsRecord::ScaledIntegers;
  cases.push_back(
      {"freegps scaled integer record", LayoutKind::FreeGps, "freegps", s, 1e-7, true, true});
  // 18 fixes a second, as the action cameras write them: evenly through each second's payload.
  LayoutRecipe fast = Recipe(36);
  for (size_t i = 0; i < fast.fixes.size(); ++i)
    fast.fixes[i].utcMs = kT0 + std::llround(i * 1000.0 / 18);
  fast.durationMs = 2000;
  fast.accel = {{0, 0, 1}, {0.5, 0, 1}, {0, -0.25, 1}, {0, 0, 1}};
  cases.push_back({"gpmf GPS5 at 18 a second", LayoutKind::Gpmf, "gpmf", fast, 1e-7, true, true});
  LayoutRecipe nine = Recipe(5);
  nine.gps9 = true;
  // The exiftool of the build machines predates GPS9.
  cases.push_back({"gpmf GPS9", LayoutKind::Gpmf, "gpmf", nine, 1e-7, true, true, false});
  LayoutRecipe camm = Recipe(5);
  camm.accel = {{0, 0, 1}, {0.5, 0, 1}};
  cases.push_back({"camm types 6 and 3", LayoutKind::Camm, "camm", camm, 1e-9, true, true});
  cases.push_back(
      {"nmea in a text track", LayoutKind::NmeaTrack, "nmea-track", Recipe(5), 1e-6, true, true});
  LayoutRecipe box = Recipe(5);
  box.accel = {{0, 0, 10}, {1, 0, 10}};
  cases.push_back({"nmea in a free box", LayoutKind::NmeaBox, "nmea-box", box, 1e-6, true, true});
  cases.push_back({"iso6709 xyz", LayoutKind::Iso6709, "iso6709", Recipe(1), 1e-4, false, false});
  LayoutRecipe loci = Recipe(1);
  loci.loci = true;
  cases.push_back(
      {"iso6709 loci", LayoutKind::Iso6709, "iso6709", loci, 1e-4, false, false, false});
  return cases;
}

class LayoutReaders : public ::testing::TestWithParam<size_t> {};

TEST_P(LayoutReaders, ReadBackAsWrittenAndAsExiftoolReadsThem) {
  const LayoutCase c = Cases()[GetParam()];
  SCOPED_TRACE(c.what);
  TempDir dir;
  const std::string path = dir / "REC0001.MP4";
  WriteLayout(path, LayoutRecording(c.kind, c.recipe));

  RecordingProbe probe;
  const Telemetry t = Read(path, &probe);
  EXPECT_EQ(probe.telemetry, c.id);
  EXPECT_EQ(t.layout, c.id);
  EXPECT_EQ(probe.info.usWidth, 1280);
  EXPECT_EQ(probe.info.uiDurationMs, c.recipe.durationMs);
  const size_t expected = c.kind == LayoutKind::Iso6709 ? 1 : c.recipe.fixes.size();
  ASSERT_EQ(t.fixes.size(), expected);
  for (size_t i = 0; i < expected; ++i) {
    const LayoutFix& want = c.recipe.fixes[i];
    const TelemetryFix& got = t.fixes[i];
    EXPECT_TRUE(got.valid) << i;
    EXPECT_NEAR(got.latitude, want.latitude, c.degrees) << i;
    EXPECT_NEAR(got.longitude, want.longitude, c.degrees) << i;
    if (c.speed) EXPECT_NEAR(got.speedKmh, want.speedKmh, 0.05) << i;
    if (c.timed) {
      EXPECT_NEAR(double(got.utcMs), double(want.utcMs), 1) << i;
      // Media time follows the fixes' own spacing, whatever the rate.
      EXPECT_NEAR(double(got.timeMs), double(want.utcMs - c.recipe.fixes[0].utcMs), 2) << i;
    }
  }
  if (c.timed) {
    EXPECT_EQ(probe.firstUtcMs, t.fixes[0].utcMs);
    EXPECT_EQ(probe.firstUtcMediaMs, t.fixes[0].timeMs);
  }
  EXPECT_EQ(t.samples.size(), c.recipe.accel.size());
  for (size_t i = 0; i < t.samples.size(); ++i) {
    // gpmf and camm store m/s², read as g; nmea-box tenths of a unit of its own, kept as is.
    EXPECT_NEAR(t.samples[i].x, c.recipe.accel[i][0], 0.01) << i;
    EXPECT_NEAR(t.samples[i].z, c.recipe.accel[i][2], 0.01) << i;
  }

  if (!c.peer) return;
  const std::vector<PeerFix> peer = ExiftoolFixes(path);
  ASSERT_EQ(peer.size(), t.fixes.size());
  for (size_t i = 0; i < peer.size(); ++i) {
    EXPECT_NEAR(peer[i].latitude, t.fixes[i].latitude, 1e-6) << i;
    EXPECT_NEAR(peer[i].longitude, t.fixes[i].longitude, 1e-6) << i;
    // GPS5 has one time per payload, which exiftool gives to the payload's first fix.
    if (c.timed && peer[i].utcMs != kNoUtc)
      EXPECT_NEAR(double(peer[i].utcMs), double(t.fixes[i].utcMs), 1) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutReaders, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) {
                           std::string n;
                           for (char ch : std::string(Cases()[info.param].what))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// NMEA beside the recording: the sentences' fixes, timed from the first; a recording beside no
// such file and without telemetry of its own is still a recording.
TEST(LayoutReaders, SidecarAndNone) {
  TempDir dir;
  const std::vector<LayoutFix> fixes = DriveFixes(4, kT0 + 250);
  LayoutRecipe s = Recipe(0);
  s.durationMs = 4000;
  WriteLayout(dir / "VID_20260101_120000.mp4", LayoutRecording(LayoutKind::Plain, s));
  WriteLayout(dir / "PLAIN.MP4", LayoutRecording(LayoutKind::Plain, s));
  std::ofstream(dir / "VID_20260101_120000.NMEA") << "garbage line\n" << NmeaSentences(fixes);

  RecordingProbe probe;
  const Telemetry side = Read(dir / "VID_20260101_120000.mp4", &probe);
  EXPECT_EQ(probe.telemetry, "sidecar");
  ASSERT_EQ(side.fixes.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(side.fixes[i].latitude, fixes[i].latitude, 1e-6);
    EXPECT_NEAR(side.fixes[i].altitudeM, fixes[i].altitudeM, 0.05);  // from the GGA
    EXPECT_EQ(side.fixes[i].utcMs, fixes[i].utcMs);
    EXPECT_EQ(side.fixes[i].timeMs, static_cast<int64_t>(i) * 1000);
  }
  EXPECT_EQ(probe.firstUtcMs, kT0 + 250);

  // A text track of subtitles is no NMEA track.
  LayoutRecipe subtitles = Recipe(3);
  subtitles.subtitle = "Day one, leaving town";
  WriteLayout(dir / "SUBS.MP4", LayoutRecording(LayoutKind::NmeaTrack, subtitles));
  EXPECT_EQ(ProbeRecording(dir / "SUBS.MP4").telemetry, "none");

  const Telemetry none = Read(dir / "PLAIN.MP4", &probe);
  EXPECT_EQ(probe.telemetry, "none");
  EXPECT_EQ(probe.info.uiDurationMs, 4000u);
  EXPECT_TRUE(none.fixes.empty());
  EXPECT_EQ(probe.creationTime, kT0 / 1000);
  // Through the call every consumer uses, too.
  Telemetry again;
  EXPECT_TRUE(ReadTelemetry(dir / "PLAIN.MP4", "PLAIN.MP4", probe.info, again));
  EXPECT_EQ(again.layout, "none");
}

// The camera's fifth-track layout is taken only from a track that holds 32-byte fixes of no
// other kind: a text or metadata track in fifth place is no GPS track.
TEST(LayoutReaders, FifthTrackIsFixesOnlyWhenItHoldsThem) {
  struct Case {
    const char* what;
    const char* handler;
    const char* entry;
    bool fixes;
  };
  const Case cases[] = {
      {"the camera's own track", nullptr, nullptr, true},
      {"a metadata track of the camera's own layout", "meta", "gps ", true},
      {"a text track", "text", "tx3g", false},
      {"a subtitle track", "sbtl", nullptr, false},
      {"another layout's metadata track", "meta", "gpmd", false},
      {"camera-motion metadata", "meta", "camm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RecordingSpec recipe;
    recipe.gpsLayout = GpsLayout::GpsTrack;
    for (int i = 0; i < 4; ++i) {
      GpsInfo fix = MakeFix(48.1 + i * 1e-4, 11.5, 500, 50, 90, true);
      SetTrackTime(fix, {2026, 1, 1, 12, 0, i});
      recipe.fixes.push_back(fix);
    }
    recipe.gpsTrackHandler = c.handler;
    recipe.gpsTrackEntry = c.entry;
    const std::string path = dir / "FILE0001.MP4";
    WriteLayout(path, IsoRecording(recipe));
    RecordingProbe probe;
    const Telemetry t = Read(path, &probe);
    EXPECT_EQ(t.fixes.size(), c.fixes ? 4u : 0u);
    // Without the fixes there is no start time from them either (the 1999 of before).
    EXPECT_EQ(probe.cameraStart != 0, c.fixes);
    EXPECT_EQ(probe.cameraResult == 0, c.fixes);
  }
}

// Sentences the parser must take or leave.
TEST(LayoutReaders, NmeaSentencesTakenAndLeft) {
  struct Case {
    const char* what;
    std::string text;
    size_t fixes;
    bool valid;
  };
  const std::string good = NmeaSentences(DriveFixes(1, kT0));
  std::string badSum = good;
  badSum[badSum.find('*', badSum.find("$GPRMC")) + 1] ^= 1;
  const Case cases[] = {
      {"RMC and GGA of one time are one fix", good, 1, true},
      {"a wrong checksum is skipped", badSum.substr(badSum.find("$GPRMC")), 0, false},
      {"another talker", "$GNRMC,120000.00,A,4808.2320,N,01134.5300,E,10.0,90.0,010126,,,A\r\n", 1,
       true},
      {"no fix yet", "$GPRMC,120000.00,V,,,,,,,010126,,,N\r\n", 1, false},
      {"latitude past the pole",
       "$GPRMC,120000.00,A,9108.2320,N,01134.5300,E,10.0,90.0,010126,,,A\r\n", 1, false},
      {"truncated sentence", "$GPRMC,1200", 0, false},
      {"other sentences only", "$GPGSV,3,1,11,03,03,111,00*74\r\n", 0, false},
  };
  for (const Case& c : cases) {
    std::vector<TelemetryFix> fixes;
    ParseNmea(c.text.data(), c.text.size(), fixes);
    ASSERT_EQ(fixes.size(), c.fixes) << c.what;
    if (c.fixes) EXPECT_EQ(fixes[0].valid, c.valid) << c.what;
  }
}

// The public action-camera samples. karma.mp4 was read as the camera's fifth-track layout
// (its fifth track is a metadata track of the camera's own) and dated 1999; it is a gpmf
// recording of the drone's fixes, as exiftool reads them.
TEST(GoProSamples, RecordingGivesItsFixesAndTimes) {
  RecordingProbe probe;
  const Telemetry t = Read(kGoPro + "karma.mp4", &probe);
  EXPECT_EQ(probe.telemetry, "gpmf");
  EXPECT_FALSE(probe.cameraRan);
  const std::vector<PeerFix> peer = ExiftoolFixes(kGoPro + "karma.mp4");
  ASSERT_EQ(t.fixes.size(), peer.size());
  ASSERT_GT(t.fixes.size(), 40u);
  for (size_t i = 0; i < peer.size(); ++i) {
    EXPECT_NEAR(t.fixes[i].latitude, peer[i].latitude, 1e-7) << i;
    EXPECT_NEAR(t.fixes[i].longitude, peer[i].longitude, 1e-7) << i;
    EXPECT_NEAR(double(t.fixes[i].utcMs), double(peer[i].utcMs), 2) << i;
  }
  EXPECT_NEAR(double(probe.firstUtcMs), double(ExifTime("2017:04:17 19:27:57.526")), 2);
  // About 200 accelerometer samples a second, around 1 g at rest on the pad.
  ASSERT_GT(t.samples.size(), 2000u);
  const GSensorPoint& s = t.samples.front();
  EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0, 0.2);
  EXPECT_GT(t.dblGsensorRate, 150);
}

TEST(GoProSamples, PayloadsGiveGps5WithTheirUtc) {
  struct Case {
    const char* file;
    int year;
  };
  for (const Case c :
       {Case{"hero5.raw", 2017}, Case{"hero6.raw", 2017}, Case{"Fusion.raw", 2017}}) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadFileText(kGoPro + c.file);
    Telemetry t;
    DecodeGpmfPayload(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, 1000, t);
    ASSERT_GE(t.fixes.size(), 10u);
    EXPECT_FALSE(t.samples.empty());
    for (size_t i = 0; i < t.fixes.size(); ++i) {
      const TelemetryFix& f = t.fixes[i];
      ASSERT_TRUE(HasUtc(f));
      EXPECT_GE(f.utcMs, UtcMsOf(c.year - 1, 1, 1, 0, 0, 0));
      EXPECT_LT(f.utcMs, UtcMsOf(c.year + 2, 1, 1, 0, 0, 0));
      EXPECT_LE(std::fabs(f.latitude), 90);
      // Spread over the payload's second, not rounded to it.
      EXPECT_EQ(f.timeMs, static_cast<int64_t>(std::llround(1000.0 * i / t.fixes.size())));
    }
  }
}

}  // namespace
