// SPDX-License-Identifier: GPL-3.0-or-later
// Incident rules on synthetic telemetry: each rule just above and just below its threshold,
// an incident running over a recording boundary, gravity on each axis, recordings without
// G-sensor data, invalid fixes and road noise that must stay quiet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/incidents/incidentdetector.h"
#include "core/library/tripincidents.h"
#include "core/recording/camerafix.h"
#include "core/recording/timeutil.h"
#include "core/settings/appsetting.h"
#include "core/settings/language.h"
#include "democard.h"
#include "incidentreference.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "tracecapture.h"

using namespace tarvik::test;

namespace {

// Range 8 g: 16 counts per g.
constexpr int kPerG = 16;

// A drive of `seconds`: fixes at 1/s at 50 km/h heading 90, samples at 10/s with gravity on
// `gravity` (0 x, 1 y, 2 z; a negative sign for a camera upside down).
RecordingTelemetry Drive(int recording, int seconds, int gravityAxis = 2, int gravitySign = 1) {
  RecordingTelemetry r;
  r.iRecording = recording;
  r.uiDurationMs = static_cast<uint32_t>(seconds * 1000);
  r.dblGpsRate = 1;
  r.dblGsensorRate = 10;
  std::vector<GpsInfo> fixes;
  for (int i = 0; i < seconds; ++i)
    fixes.push_back(MakeFix(48.1 + i * 1e-4, 11.5, 500, 50, 90, true));
  r.fixes = DecodeCameraFixes(fixes, false, 1);
  for (int i = 0; i < seconds * 10; ++i) {
    GSensorPoint s{i * 100, 0, 0, 0};
    double* axes[3] = {&s.x, &s.y, &s.z};
    *axes[gravityAxis] = gravitySign * 1.0;
    r.samples.push_back(s);
  }
  return r;
}

double& Axis(GSensorPoint& s, int axis) { return axis == 0 ? s.x : axis == 1 ? s.y : s.z; }

// Adds counts (of the 8 g range) to an axis of samples [from, from + n).
void Push(RecordingTelemetry& r, int axis, int from, int n, int counts) {
  for (int i = from; i < from + n && i < static_cast<int>(r.samples.size()); ++i)
    Axis(r.samples[i], axis) += static_cast<double>(counts) / kPerG;
}

// Speeds (headings) of the fixes from `from` on; the last one is held to the end.
void Speeds(RecordingTelemetry& r, int from, const std::vector<int>& speeds) {
  for (size_t i = from; i < r.fixes.size(); ++i)
    r.fixes[i].speedKmh = speeds[std::min(i - from, speeds.size() - 1)];
}

// Headings are stored in 2-degree steps.
void Headings(RecordingTelemetry& r, int from, const std::vector<int>& degrees) {
  for (size_t i = from; i < r.fixes.size(); ++i)
    r.fixes[i].headingDeg = degrees[std::min(i - from, degrees.size() - 1)] / 2 * 2;
}

struct Expected {
  IncidentKind kind;
  int recording;
  int64_t ms;  // within +-200 ms
};

// One row of the rule table. The trip is a function, so its telemetry is built afresh when the row
// runs; expected is compared by position and must follow the order in which DetectIncidents
// returns its findings.
struct Case {
  const char* name;
  std::function<std::vector<RecordingTelemetry>()> trip;
  std::vector<Expected> expected;
};

std::string Describe(const std::vector<Incident>& found) {
  std::string s;
  for (const Incident& i : found)
    s += std::string(IncidentKindName(i.kind)) + (i.bLocked ? "+locked" : "") + " rec " +
         std::to_string(i.iRecording) + " at " + std::to_string(i.llMs) + " ms peak " +
         std::to_string(i.dblPeak) + "; ";
  return s.empty() ? "nothing" : s;
}

const std::vector<Case>& Cases() {
  using K = IncidentKind;
  static const std::vector<Case> cases = {
      {"quiet drive", [] { return std::vector{Drive(0, 30)}; }, {}},
      // Impact: 25 counts = 1.5625 g against 23 = 1.4375 g, on a horizontal and on the gravity
      // axis.
      {"impact just above, horizontal axis",
       [] {
         auto r = Drive(0, 20);
         Push(r, 0, 100, 1, 25);
         return std::vector{r};
       },
       {{K::Impact, 0, 10000}}},
      {"impact just below, horizontal axis",
       [] {
         auto r = Drive(0, 20);
         Push(r, 0, 100, 1, 23);
         return std::vector{r};
       },
       {}},
      {"impact just above, gravity axis",
       [] {
         auto r = Drive(0, 20);
         Push(r, 2, 50, 1, 25);
         return std::vector{r};
       },
       {{K::Impact, 0, 5000}}},
      {"impact just below, gravity axis",
       [] {
         auto r = Drive(0, 20);
         Push(r, 2, 50, 1, -23);
         return std::vector{r};
       },
       {}},
      // A slow slide of the same size (a camera re-aimed) is no shock.
      {"slow change is no impact",
       [] {
         auto r = Drive(0, 30);
         for (int i = 0; i < 200; ++i)
           Axis(r.samples[100 + i], 2) = static_cast<double>(kPerG + i * 30 / 200) / kPerG;
         return std::vector{r};
       },
       {}},
      {"two knocks a second apart are one impact",
       [] {
         auto r = Drive(0, 20);
         Push(r, 1, 50, 1, 30);
         Push(r, 1, 60, 1, 40);
         return std::vector{r};
       },
       {{K::Impact, 0, 6000}}},
      {"two knocks ten seconds apart are two",
       [] {
         auto r = Drive(0, 30);
         Push(r, 1, 50, 1, 30);
         Push(r, 1, 150, 1, 30);
         return std::vector{r};
       },
       {{K::Impact, 0, 5000}, {K::Impact, 0, 15000}}},
      // GPS speed: 12 km/h lost (gained) within a second against 11.
      {"GPS braking just above",
       [] {
         auto r = Drive(0, 20);
         Speeds(r, 10, {50, 38, 38});
         r.samples.clear();
         return std::vector{r};
       },
       {{K::HardBraking, 0, 11000}}},
      {"GPS braking just below",
       [] {
         auto r = Drive(0, 20);
         Speeds(r, 10, {50, 39, 39});
         r.samples.clear();
         return std::vector{r};
       },
       {}},
      {"GPS acceleration just above",
       [] {
         auto r = Drive(0, 20);
         Speeds(r, 0, {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 42});
         r.samples.clear();
         return std::vector{r};
       },
       {{K::HardAcceleration, 0, 11000}}},
      {"GPS acceleration just below",
       [] {
         auto r = Drive(0, 20);
         Speeds(r, 0, {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 41});
         r.samples.clear();
         return std::vector{r};
       },
       {}},
      {"a stop over four seconds is one braking",
       [] {
         auto r = Drive(0, 20);
         Speeds(r, 5, {50, 36, 22, 8, 0});
         r.samples.clear();
         return std::vector{r};
       },
       {{K::HardBraking, 0, 6000}}},
      // Horizontal G: 8 counts (0.5 g) for 3 samples (0.3 s) against 7 counts (0.4375 g) or 2
      // samples.
      {"G braking just above",
       [] {
         auto r = Drive(0, 20);
         Push(r, 0, 100, 3, -8);
         return std::vector{r};
       },
       {{K::HardBraking, 0, 10000}}},
      {"G braking too weak",
       [] {
         auto r = Drive(0, 20);
         Push(r, 0, 100, 10, -7);
         return std::vector{r};
       },
       {}},
      {"G braking too short",
       [] {
         auto r = Drive(0, 20);
         Push(r, 0, 100, 2, -8);
         return std::vector{r};
       },
       {}},
      {"G acceleration",
       [] {
         auto r = Drive(0, 20);
         Push(r, 0, 100, 5, 9);
         return std::vector{r};
       },
       {{K::HardAcceleration, 0, 10000}}},
      {"G push told by the falling GPS speed",
       [] {
         auto r = Drive(0, 20);
         Push(r, 0, 100, 5, 9);
         Speeds(r, 9, {50, 45, 41, 41});
         return std::vector{r};
       },
       {{K::HardBraking, 0, 10000}}},
      {"gravity on x",
       [] {
         auto r = Drive(0, 20, 0);
         Push(r, 1, 100, 4, -8);
         return std::vector{r};
       },
       {{K::HardBraking, 0, 10000}}},
      {"gravity on y",
       [] {
         auto r = Drive(0, 20, 1);
         Push(r, 0, 100, 4, -8);
         return std::vector{r};
       },
       {{K::HardBraking, 0, 10000}}},
      {"gravity on z upside down",
       [] {
         auto r = Drive(0, 20, 2, -1);
         Push(r, 0, 100, 4, -8);
         return std::vector{r};
       },
       {{K::HardBraking, 0, 10000}}},
      {"a push along gravity is not horizontal",
       [] {
         auto r = Drive(0, 20, 1);
         Push(r, 1, 100, 10, 10);
         return std::vector{r};
       },
       {}},
      // Swerve: 46 degrees in 2 s against 44, at 30 km/h against 28.
      {"swerve just above",
       [] {
         auto r = Drive(0, 20);
         Headings(r, 10, {90, 112, 136});
         return std::vector{r};
       },
       {{K::Swerve, 0, 12000}}},
      {"swerve just below",
       [] {
         auto r = Drive(0, 20);
         Headings(r, 10, {90, 112, 134});
         return std::vector{r};
       },
       {}},
      {"swerve too slow in time",
       [] {
         auto r = Drive(0, 20);
         Headings(r, 10, {90, 106, 122, 138, 138});
         return std::vector{r};
       },
       {}},
      {"swerve at 30 km/h",
       [] {
         auto r = Drive(0, 20);
         Speeds(r, 0, {30});
         Headings(r, 10, {90, 112, 136});
         return std::vector{r};
       },
       {{K::Swerve, 0, 12000}}},
      {"turn at 28 km/h is no swerve",
       [] {
         auto r = Drive(0, 20);
         Speeds(r, 0, {28});
         Headings(r, 10, {90, 112, 136});
         return std::vector{r};
       },
       {}},
      {"swerve across north",
       [] {
         auto r = Drive(0, 20);
         Headings(r, 0, {340});
         Headings(r, 11, {356, 26});
         return std::vector{r};
       },
       {{K::Swerve, 0, 12000}}},
      // Across a recording boundary.
      {"G braking split over two recordings",
       [] {
         auto a = Drive(0, 10), b = Drive(1, 10);
         Push(a, 0, 98, 2, -8);
         Push(b, 0, 0, 2, -9);
         return std::vector{a, b};
       },
       {{K::HardBraking, 1, 0}}},
      {"half of it in one recording is nothing",
       [] {
         auto a = Drive(0, 10), b = Drive(1, 10);
         Push(a, 0, 98, 2, -8);
         return std::vector{a, b};
       },
       {}},
      {"GPS stop over the boundary",
       [] {
         auto a = Drive(0, 10), b = Drive(1, 10);
         a.samples.clear();
         b.samples.clear();
         Speeds(b, 0, {36, 30});
         return std::vector{a, b};
       },
       {{K::HardBraking, 1, 0}}},
      {"one braking over the boundary merges",
       [] {
         auto a = Drive(0, 10), b = Drive(1, 10);
         a.samples.clear();
         b.samples.clear();
         Speeds(a, 9, {36});
         Speeds(b, 0, {20, 5});
         return std::vector{a, b};
       },
       {{K::HardBraking, 1, 0}}},
      // Without G-sensor data only GPS rules apply; without either nothing but the lock.
      {"no G-sensor: GPS still works",
       [] {
         auto r = Drive(0, 20);
         r.samples.clear();
         Headings(r, 10, {90, 140});
         return std::vector{r};
       },
       {{K::Swerve, 0, 11000}}},
      {"no telemetry at all, locked",
       [] {
         RecordingTelemetry r;
         r.iRecording = 3;
         r.uiDurationMs = 60000;
         r.bLocked = true;
         return std::vector{r};
       },
       {{K::Locked, 3, 0}}},
      {"locked recording at its strongest shake",
       [] {
         auto r = Drive(0, 20);
         r.bLocked = true;
         Push(r, 1, 70, 1, 10);
         return std::vector{r};
       },
       {{K::Locked, 0, 7000}}},
      // Invalid fixes never count, however wild their numbers.
      {"invalid fix with speed 0",
       [] {
         auto r = Drive(0, 20);
         r.samples.clear();
         r.fixes[10].valid = false;
         r.fixes[10].speedKmh = 0;
         return std::vector{r};
       },
       {}},
      {"invalid fixes with a wild heading",
       [] {
         auto r = Drive(0, 20);
         for (int i : {10, 11}) {
           r.fixes[i].valid = false;
           r.fixes[i].headingDeg = 200;
         }
         return std::vector{r};
       },
       {}},
      {"corrupt heading byte",
       [] {
         auto r = Drive(0, 20);
         r.fixes[10].headingDeg = 500;
         return std::vector{r};
       },
       {}},
  };
  return cases;
}

class IncidentRules : public ::testing::TestWithParam<size_t> {};

TEST_P(IncidentRules, FindWhatTheTelemetryHolds) {
  const Case& c = Cases()[GetParam()];
  const std::vector<Incident> found = DetectIncidents(c.trip(), IncidentThresholds{});
  SCOPED_TRACE(c.name);
  // Has to be an ASSERT: the loop below indexes both lists with the same i.
  ASSERT_EQ(found.size(), c.expected.size()) << Describe(found);
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].kind, c.expected[i].kind) << Describe(found);
    EXPECT_EQ(found[i].iRecording, c.expected[i].recording) << Describe(found);
    EXPECT_NEAR(double(found[i].llMs), double(c.expected[i].ms), 200) << Describe(found);
    // A rule that fired reports a strength of at least 1.0. A lock comes from the recording's
    // flag, not from a threshold, and is exempt.
    if (found[i].kind != IncidentKind::Locked) {
      EXPECT_GE(found[i].dblStrength, 1.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, IncidentRules, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique, so two row names must not differ merely
                           // in their punctuation.
                           std::string n;
                           for (char ch : std::string(Cases()[info.param].name))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// A deterministic generator: road noise that looks random but never changes.
struct Lcg {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, 0 to 2^24 - 1; dividing by 2^23 and subtracting 1 gives a value
    // from -1 up to, but not including, 1. The state itself wraps at 32 bits by unsigned
    // arithmetic.
    return (state >> 8) / double(1 << 23) - 1.0;
  }
};

// A camera that goes on writing telemetry after the video ends: what lies past the end of a
// recording's media is not searched, so no incident is placed where the recording cannot
// play it, and the next recording's incidents keep their place on the trip timeline.
TEST(IncidentMediaSpan, TelemetryPastTheEndOfTheVideoIsNotSearched) {
  // 20 s of telemetry in a recording of 10 s: a hard stop at 15 s and a knock at 12 s.
  RecordingTelemetry longer = Drive(0, 20);
  longer.uiDurationMs = 10000;
  Speeds(longer, 15, {30});
  Push(longer, 0, 120, 1, 40);
  longer.bLocked = true;
  Push(longer, 1, 150, 1, 20);  // its strongest shake lies past the end too
  // The next recording brakes at 5 s.
  RecordingTelemetry next = Drive(1, 20);
  Speeds(next, 5, {30});
  const std::vector<Incident> found = DetectIncidents({longer, next}, IncidentThresholds{});
  ASSERT_EQ(found.size(), 2u) << Describe(found);
  EXPECT_EQ(found[0].kind, IncidentKind::Locked);
  EXPECT_EQ(found[0].iRecording, 0);
  EXPECT_LT(found[0].llMs, 10000);
  EXPECT_EQ(found[1].kind, IncidentKind::HardBraking);
  EXPECT_EQ(found[1].iRecording, 1);
  EXPECT_EQ(found[1].llMs, 5000);
  EXPECT_EQ(found[1].llTripMs, 15000);
  for (const Incident& i : found) {
    EXPECT_GE(i.llFirstTripMs, i.iRecording == 0 ? 0 : 10000);
    EXPECT_LT(i.llLastTripMs, i.iRecording == 0 ? 10000 : 30000);
  }
}

// A hostile track: a hundred thousand fixes at one moment, turning round and round without
// ever two of them half a turn apart. The search still ends (it looks at the latest fixes of
// such a window) and finds the one swerve they make.
TEST(IncidentHostileTrack, ManyFixesAtOneMomentTurningRoundStillEnd) {
  RecordingTelemetry r;
  r.iRecording = 0;
  r.uiDurationMs = 1000;
  const double headings[] = {0, 90, 181, 271};
  for (int i = 0; i < 100000; ++i) {
    TelemetryFix f;
    f.timeMs = 0;
    f.valid = true;
    f.speedKmh = 50;
    f.headingDeg = headings[i % 4];
    r.fixes.push_back(f);
  }
  const std::vector<Incident> found = DetectIncidents({r}, IncidentThresholds{});
  ASSERT_EQ(found.size(), 1u) << Describe(found);
  EXPECT_EQ(found[0].kind, IncidentKind::Swerve);
  EXPECT_DOUBLE_EQ(found[0].dblPeak, 179);
}

TEST(IncidentNoise, RoughRoadAndJitteryGpsStayQuiet) {
  for (int gravity = 0; gravity < 3; ++gravity) {
    Lcg rng{1234u + gravity};
    std::vector<RecordingTelemetry> trip;
    for (int k = 0; k < 5; ++k) {
      RecordingTelemetry r = Drive(k, 60, gravity);
      for (auto& f : r.fixes) {
        f.speedKmh = static_cast<double>(std::lround(60 + 4 * rng.Next()));
        f.headingDeg = 2.0 * std::lround((90 + 8 * rng.Next()) / 2);
      }
      for (size_t i = 0; i < r.samples.size(); ++i) {
        for (int a = 0; a < 3; ++a)
          Axis(r.samples[i], a) += static_cast<double>(std::lround(2 * rng.Next())) / kPerG;
        // A pothole now and then: a sharp jolt on the gravity axis well below an impact.
        if (i % 23 == 7)
          Axis(r.samples[i], gravity) += static_cast<double>(std::lround(12 * rng.Next())) / kPerG;
      }
      trip.push_back(r);
    }
    const auto found = DetectIncidents(trip, IncidentThresholds{});
    EXPECT_TRUE(found.empty()) << "gravity axis " << gravity << ": " << Describe(found);
  }
}

// Random trips: driving with jumps in speed and heading, invalid fixes and corrupt headings,
// knocks and long pushes on a camera mounted any way round, telemetry running past the end of
// some recordings, gaps without G-sensor data, locks. The running-window search must find
// exactly what the pair-by-pair rules find.
std::vector<RecordingTelemetry> RandomTrip(Lcg& rng) {
  auto pick = [&](int n) { return static_cast<int>((rng.Next() + 1) / 2 * n) % n; };
  std::vector<RecordingTelemetry> trip(1 + pick(5));
  const int gravity = pick(3);
  const bool sameIndex = pick(6) == 0;  // tests that leave every index at -1
  int speed = 40 + pick(40);
  int heading = pick(1440);  // quarter degrees
  for (size_t k = 0; k < trip.size(); ++k) {
    RecordingTelemetry& r = trip[k];
    r.iRecording = sameIndex ? -1 : static_cast<int>(k);
    r.uiDurationMs = pick(8) == 0 ? 0 : static_cast<uint32_t>(2000 + pick(40) * 500);
    const int gpsRates[] = {1, 5, 10};
    r.dblGpsRate = gpsRates[pick(3)];
    const int sampleRates[] = {0, 10, 25};
    r.dblGsensorRate = sampleRates[pick(3)];
    r.bLocked = pick(5) == 0;
    const double seconds = (r.uiDurationMs ? r.uiDurationMs : 20000) / 1000.0;
    // Up to half again as much telemetry as media.
    const double more = pick(3) == 0 ? 1.5 : 1;
    const int fixes = static_cast<int>(seconds * r.dblGpsRate * more);
    for (int i = 0; i < fixes; ++i) {
      speed = std::clamp(speed + (pick(12) == 0 ? pick(41) - 20 : pick(5) - 2), 0, 150);
      heading = (heading + 1440 + (pick(10) == 0 ? pick(721) - 360 : pick(33) - 16)) % 1440;
      TelemetryFix f;
      f.timeMs = std::llround(i * 1000.0 / r.dblGpsRate);
      f.speedKmh = speed;
      f.headingDeg = pick(20) == 0 ? 360 + pick(150) : heading / 4.0;
      f.valid = pick(15) != 0;
      r.fixes.push_back(f);
    }
    if (pick(6) == 0) continue;  // no G-sensor data
    const double rate = r.dblGsensorRate > 0 ? r.dblGsensorRate : 10;
    const int samples = static_cast<int>(seconds * rate * more);
    const int perG = 16 << pick(3);  // counts per g of an 8, 4, 2 or 1 g range
    int push = 0, pushAxis = 0, pushCounts = 0;
    for (int i = 0; i < samples; ++i) {
      int counts[3];
      for (int& c : counts) c = pick(5) - 2;
      counts[gravity] += perG;
      if (push == 0 && pick(40) == 0) {
        push = 1 + pick(8);
        pushAxis = pick(3);
        pushCounts = (pick(2) ? 1 : -1) * (perG / 4 + pick(perG));
      }
      if (push > 0) {
        --push;
        counts[pushAxis] += pushCounts;
      }
      if (pick(60) == 0) counts[pick(3)] = pick(2) ? 127 - pick(40) : -128 + pick(40);
      GSensorPoint s;
      // Sample times spread over the duration when the header gives no rate.
      s.timeMs = std::llround(
          i * 1000.0 /
          (r.dblGsensorRate > 0 || r.uiDurationMs == 0 ? rate : samples * 1000.0 / r.uiDurationMs));
      s.x = double(std::clamp(counts[0], -128, 127)) / perG;
      s.y = double(std::clamp(counts[1], -128, 127)) / perG;
      s.z = double(std::clamp(counts[2], -128, 127)) / perG;
      r.samples.push_back(s);
    }
  }
  return trip;
}

TEST(IncidentSearch, RunningWindowsFindWhatPairByPairRulesFind) {
  Lcg rng{20240506u};
  size_t incidents = 0;
  for (int round = 0; round < 400; ++round) {
    const std::vector<RecordingTelemetry> trip = RandomTrip(rng);
    IncidentThresholds t;
    if (round % 2) {  // other windows and thresholds, inside the ranges the settings allow
      t.iSpeedWindowMs = 500 + (round % 7) * 500;
      t.iSwerveWindowMs = 1000 + (round % 5) * 1000;
      t.iImpactWindowMs = 100 + (round % 3) * 100;
      t.iHorizontalMs = 200 + (round % 4) * 100;
      t.dblSwerveDeg = 20 + round % 50;
      t.dblSpeedChangeKmh = 5 + round % 10;
    }
    const std::vector<Incident> expected = incidentreference::DetectIncidents(trip, t);
    const std::vector<Incident> found = DetectIncidents(trip, t);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(found.size(), expected.size())
        << "found " << Describe(found) << "\nexpected " << Describe(expected);
    for (size_t i = 0; i < found.size(); ++i) {
      const Incident& a = found[i];
      const Incident& b = expected[i];
      EXPECT_EQ(a.kind, b.kind) << i;
      EXPECT_EQ(a.iRecording, b.iRecording) << i;
      EXPECT_EQ(a.llMs, b.llMs) << i;
      EXPECT_EQ(a.llTripMs, b.llTripMs) << i;
      EXPECT_EQ(a.llFirstTripMs, b.llFirstTripMs) << i;
      EXPECT_EQ(a.llLastTripMs, b.llLastTripMs) << i;
      EXPECT_DOUBLE_EQ(a.dblPeak, b.dblPeak) << i;
      EXPECT_DOUBLE_EQ(a.dblStrength, b.dblStrength) << i;
      EXPECT_EQ(a.unit, b.unit) << i;
    }
    incidents += found.size();
  }
  EXPECT_GT(incidents, 400u);  // the random trips do exercise the rules
}

TEST(IncidentThresholdSettings, TunedThresholdsChangeTheRules) {
  auto r = Drive(0, 20);
  Push(r, 0, 100, 1, 20);  // 1.25 g
  EXPECT_TRUE(DetectIncidents({r}, IncidentThresholds{}).empty());
  IncidentThresholds sensitive;
  // The push of 1.25 g lies between this value and the default of 1.5 g, so only the changed field
  // can make the difference.
  sensitive.dblImpactG = 1.2;
  EXPECT_EQ(DetectIncidents({r}, sensitive).size(), 1u);
}

TEST(IncidentThresholdSettings, ReadFromTheEventsSection) {
  struct Row {
    const char* value;
    double impactG;
  };
  // A null value leaves the key out of the file. Blanks around a number are accepted; text, a
  // trailing unit, a decimal comma, zero, negative and non-finite values all fall back to the
  // default of 1.5.
  const Row rows[] = {{nullptr, 1.5}, {"2.25", 2.25}, {" 3 ", 3},    {"abc", 1.5}, {"0", 1.5},
                      {"-1", 1.5},    {"1,5", 1.5},   {"1.2g", 1.5}, {"nan", 1.5}, {"inf", 1.5}};
  for (const Row& row : rows) {
    TempDir dir;
    std::string text = "[EVENTS]\nSwerveMinKmh=40\nMergeMs=5000\n";
    if (row.value) text += std::string("ImpactG=") + row.value + "\n";
    WriteBytes(dir / "Tarvik.ini", Bytes().Text(text));
    CAppSetting settings(dir / "Tarvik.ini", dir / "key");
    const IncidentThresholds t = settings.ReadIncidentThresholds();
    SCOPED_TRACE(row.value ? row.value : "(missing)");
    EXPECT_DOUBLE_EQ(t.dblImpactG, row.impactG);
    EXPECT_DOUBLE_EQ(t.dblSwerveMinKmh, 40);
    EXPECT_EQ(t.iMergeMs, 5000);
    // From here on the keys are not in the file and must keep their defaults; SwerveMinKmh and
    // MergeMs above must be read even when ImpactG is unusable.
    EXPECT_EQ(t.iImpactWindowMs, 200);
    EXPECT_DOUBLE_EQ(t.dblSpeedChangeKmh, 12);
    EXPECT_DOUBLE_EQ(t.dblHorizontalG, 0.45);
    EXPECT_EQ(t.iHorizontalMs, 300);
    EXPECT_DOUBLE_EQ(t.dblSwerveDeg, 45);
    EXPECT_EQ(t.iSwerveWindowMs, 2000);
    EXPECT_EQ(t.iSpeedWindowMs, 1000);
  }
}

// Values that cannot be used as written: a comma, a trailing comment, a number too large, and
// windows outside their range. Each says so in one line (traced and handed back), and the
// rules get the default or the range's nearer end.
TEST(IncidentThresholdSettings, ValuesNotUsedAsWrittenAreSaidOnce) {
  struct Row {
    const char* line;
    double impactG;
    int speedWindowMs, swerveWindowMs, impactWindowMs;
    const char* problem;  // nullptr: none
  };
  const Row rows[] = {
      {"ImpactG=0,5", 1.5, 1000, 2000, 200, "[EVENTS] ImpactG=0,5 is not a number"},
      {"ImpactG=0.5;comment", 1.5, 1000, 2000, 200, "[EVENTS] ImpactG=0.5;comment is not"},
      {"ImpactG=1e10", 1.5, 1000, 2000, 200, "[EVENTS] ImpactG=1e10 is not"},
      {"SpeedWindowMs=0,5", 1.5, 1000, 2000, 200, "SpeedWindowMs=0,5 is not a number"},
      {"SpeedWindowMs=1e10", 1.5, 10000, 2000, 200, "SpeedWindowMs=1e10 is above 10000; 10000"},
      {"SwerveWindowMs=1e9", 1.5, 1000, 10000, 200, "SwerveWindowMs=1e9 is above 10000"},
      {"SwerveWindowMs=1e999", 1.5, 1000, 10000, 200, "SwerveWindowMs=1e999 is above"},
      {"ImpactWindowMs=5", 1.5, 1000, 2000, 20, "ImpactWindowMs=5 is below 20; 20 is used"},
      {"ImpactWindowMs=-5", 1.5, 1000, 2000, 200, "ImpactWindowMs=-5 is not a number"},
      {"SwerveWindowMs=9999.6", 1.5, 1000, 10000, 200, nullptr},
      {"ImpactG=0.5", 0.5, 1000, 2000, 200, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    TempDir dir;
    WriteBytes(dir / "Tarvik.ini", Bytes().Text(std::string("[EVENTS]\n") + row.line + "\n"));
    CAppSetting settings(dir / "Tarvik.ini", dir / "key");
    std::vector<std::string> problems;
    TraceCapture trace;
    const IncidentThresholds t = settings.ReadIncidentThresholds(&problems);
    EXPECT_DOUBLE_EQ(t.dblImpactG, row.impactG);
    EXPECT_EQ(t.iSpeedWindowMs, row.speedWindowMs);
    EXPECT_EQ(t.iSwerveWindowMs, row.swerveWindowMs);
    EXPECT_EQ(t.iImpactWindowMs, row.impactWindowMs);
    if (!row.problem) {
      EXPECT_TRUE(problems.empty()) << problems[0];
      EXPECT_EQ(trace.Text(), "");
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(row.problem), std::string::npos) << problems[0];
    EXPECT_EQ(trace.Text(), problems[0] + "\n");
  }
}

// However the thresholds were made, the search holds its windows to the same ranges: a window of
// a million seconds neither keeps the whole trip in memory nor compares every pair of fixes.
TEST(IncidentThresholdSettings, TheSearchHoldsWindowsToTheirRanges) {
  IncidentThresholds huge;
  huge.iSpeedWindowMs = huge.iSwerveWindowMs = huge.iImpactWindowMs = 1000000000;
  huge.iHorizontalMs = huge.iMergeMs = 1000000000;
  const IncidentThresholds held = ClampedWindows(huge);
  EXPECT_EQ(held.iSpeedWindowMs, kSpeedWindowRange.maxMs);
  EXPECT_EQ(held.iSwerveWindowMs, kSwerveWindowRange.maxMs);
  EXPECT_EQ(held.iImpactWindowMs, kImpactWindowRange.maxMs);
  EXPECT_EQ(held.iHorizontalMs, kHorizontalRange.maxMs);
  EXPECT_EQ(held.iMergeMs, kMergeRange.maxMs);
  // A slow speed change over 20 s: no braking with the longest window the search allows.
  auto r = Drive(0, 60);
  r.samples.clear();
  std::vector<int> falling;
  for (int v = 60; v >= 40; --v) falling.push_back(v);
  Speeds(r, 10, falling);
  EXPECT_TRUE(DetectIncidents({r}, huge).empty()) << Describe(DetectIncidents({r}, huge));
}

TEST(IncidentNavigation, NextAndPreviousOnTheTripTimeline) {
  std::vector<Incident> list(3);
  list[0].llTripMs = 5000;
  list[1].llTripMs = 12000;
  list[2].llTripMs = 30000;
  EXPECT_EQ(NextIncident(list, 0, true), 0);
  EXPECT_EQ(NextIncident(list, 5000, true), 1);  // just jumped there: the following one
  // The incident at 5000 is only 300 ms back and is passed over. Otherwise stepping back during
  // playback would keep returning to the incident just reached.
  EXPECT_EQ(NextIncident(list, 5300, false), -1);
  EXPECT_EQ(NextIncident(list, 20000, false), 1);
  EXPECT_EQ(NextIncident(list, 30000, true), -1);
  EXPECT_EQ(NextIncident({}, 0, true), -1);
}

// A camera's lock and what was detected at the same moment of the same recording are one row;
// a lock too far from anything detected, in another recording, or placed without G-sensor data
// stays a row of its own.
TEST(LockedIncidents, JoinTheDetectedOneAtTheSameMoment) {
  using K = IncidentKind;
  auto at = [](K kind, int recording, int64_t tripMs, IncidentUnit unit = IncidentUnit::G) {
    Incident i;
    i.kind = kind;
    i.iRecording = recording;
    i.llTripMs = i.llMs = tripMs;
    i.unit = unit;
    i.dblStrength = kind == K::Locked ? 1 : 2.5;
    return i;
  };
  struct Row {
    K kind;
    bool locked;
    int64_t tripMs;
  };
  struct Case {
    const char* name;
    std::vector<Incident> in;
    std::vector<Row> out;
  };
  const int64_t w = kLockedJoinMs;
  const std::vector<Case> cases = {
      {"a lock alone", {at(K::Locked, 0, 4200)}, {{K::Locked, false, 4200}}},
      {"an impact alone", {at(K::Impact, 0, 4200)}, {{K::Impact, false, 4200}}},
      {"lock and impact on one sample",
       {at(K::Impact, 0, 4200), at(K::Locked, 0, 4200)},
       {{K::Impact, true, 4200}}},
      {"braking just inside the window before the lock",
       {at(K::HardBraking, 0, 4200 - w), at(K::Locked, 0, 4200)},
       {{K::HardBraking, true, 4200 - w}}},
      {"impact just inside the window after the lock",
       {at(K::Locked, 0, 4200), at(K::Impact, 0, 4200 + w)},
       {{K::Impact, true, 4200 + w}}},
      {"just outside the window, either side",
       {at(K::Swerve, 0, 4200 - w - 1), at(K::Locked, 0, 4200), at(K::Impact, 0, 4200 + w + 1)},
       {{K::Swerve, false, 4200 - w - 1},
        {K::Locked, false, 4200},
        {K::Impact, false, 4200 + w + 1}}},
      {"the nearer of two joins, the other stays",
       {at(K::HardBraking, 0, 3500), at(K::Impact, 0, 4300), at(K::Locked, 0, 4200)},
       {{K::HardBraking, false, 3500}, {K::Impact, true, 4300}}},
      {"an impact in the recording before the locked one",
       {at(K::Impact, 0, 9900), at(K::Locked, 1, 10100)},
       {{K::Impact, false, 9900}, {K::Locked, false, 10100}}},
      {"a lock without G-sensor data has no moment of its own",
       {at(K::Locked, 0, 0, IncidentUnit::None),
        at(K::HardBraking, 0, 200, IncidentUnit::KmhChange)},
       {{K::Locked, false, 0}, {K::HardBraking, false, 200}}},
      {"two locked recordings, each with its own impact",
       {at(K::Impact, 0, 4200), at(K::Locked, 0, 4200), at(K::Impact, 1, 14000),
        at(K::Locked, 1, 14100)},
       {{K::Impact, true, 4200}, {K::Impact, true, 14000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Incident> out = JoinLockedIncidents(c.in);
    ASSERT_EQ(out.size(), c.out.size()) << Describe(out);
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.out[i].kind) << i;
      EXPECT_EQ(out[i].bLocked, c.out[i].locked) << i;
      EXPECT_EQ(out[i].llTripMs, c.out[i].tripMs) << i;
      // The detected incident keeps its own peak and strength.
      EXPECT_EQ(out[i].dblStrength, out[i].kind == K::Locked ? 1 : 2.5) << i;
    }
  }
}

// The window names the kinds from the string tables: every table has its own word for each.
TEST(IncidentKindNames, EveryLanguageNamesEveryKind) {
  const std::vector<uint16_t> tables = GetStringTableLangIds();
  // A new language table has to be counted here, and its string ids are then checked below.
  ASSERT_EQ(tables.size(), 16u);
  for (int k = 0; k < kIncidentKindCount; ++k) {
    const unsigned id = IncidentKindStringId(static_cast<IncidentKind>(k));
    const std::string english = LoadLangStringFor(kEnglishLangId, id);
    EXPECT_FALSE(english.empty()) << id;
    for (uint16_t lang : tables) {
      // The id is looked up in the table's own list, which must be in ascending order for the
      // binary search.
      const auto ids = GetStringTableIds(lang);
      EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), id))
          << "table " << lang << " id " << id;
    }
  }
}

TEST(IncidentGravity, AxisFoundFromTheData) {
  for (int axis = 0; axis < 3; ++axis)
    for (int sign : {1, -1}) EXPECT_EQ(FindGravityAxis(Drive(0, 5, axis, sign).samples), axis);
  // Without samples there is no axis to name, hence -1 and not a default axis.
  EXPECT_EQ(FindGravityAxis({}), -1);
}

// The demo card, trip by trip from its files: the running-window search finds what the
// pair-by-pair rules find in the same telemetry.
TEST(TripIncidents, DemoCardAsThePairByPairRulesFindIt) {
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  ASSERT_EQ(library.Open(DemoCard(), ""), 1);
  size_t incidents = 0;
  for (int g = 0; g < static_cast<int>(library.GetGroups().size()); ++g) {
    std::vector<RecordingTelemetry> trip;
    const CGroupListNode& group = library.GetGroups()[g];
    for (int i = group.iFirstFile; i < group.iFirstFile + group.nFiles; ++i) {
      RecordingTelemetry r;
      std::string error;
      ASSERT_TRUE(ReadRecordingTelemetry(library, i, r, error)) << error;
      trip.push_back(std::move(r));
    }
    const std::vector<Incident> found =
        FindTripIncidents(library, g, IncidentThresholds{}).incidents;
    const std::vector<Incident> expected =
        JoinLockedIncidents(incidentreference::DetectIncidents(trip, IncidentThresholds{}));
    SCOPED_TRACE("trip " + std::to_string(g));
    ASSERT_EQ(found.size(), expected.size()) << Describe(found) << "\n" << Describe(expected);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].kind, expected[i].kind);
      EXPECT_EQ(found[i].bLocked, expected[i].bLocked);
      EXPECT_EQ(found[i].iRecording, expected[i].iRecording);
      EXPECT_EQ(found[i].llMs, expected[i].llMs);
      EXPECT_DOUBLE_EQ(found[i].dblPeak, expected[i].dblPeak);
    }
    incidents += found.size();
  }
  EXPECT_GT(incidents, 0u);
}

// The search away from the window: a copy of a trip's recordings is searched as the library's
// trip is, even once the library has let them go; it tells each recording before reading it and
// stops before the next one once called off.
TEST(TripIncidents, ACopyOfATripIsSearchedWithoutTheLibrary) {
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  ASSERT_EQ(library.Open(DemoCard(), ""), 1);
  const std::vector<Incident> expected = FindTripIncidents(library, 0, {}).incidents;
  ASSERT_FALSE(expected.empty());
  const TripRecordings trip = CopyTripRecordings(library, 0);
  const int count = library.GetGroups()[0].nFiles;
  EXPECT_EQ(CopyTripRecordings(library, 99).iGroup, -1);
  library.Clear();

  std::vector<std::pair<int, int>> told;
  const TripIncidents found = FindTripIncidents(
      trip, {}, nullptr, [&](int done, int total) { told.emplace_back(done, total); });
  EXPECT_EQ(Describe(found.incidents), Describe(expected));
  for (size_t i = 0; i < found.incidents.size(); ++i) {
    EXPECT_EQ(found.incidents[i].iGroup, 0);
    EXPECT_EQ(found.incidents[i].iRecording, expected[i].iRecording);
  }
  ASSERT_EQ(told.size(), static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) EXPECT_EQ(told[k], std::make_pair(k, count));

  std::atomic<bool> cancel{false};
  int read = 0;
  FindTripIncidents(trip, {}, &cancel, [&](int done, int) {
    ++read;
    if (done == 1) cancel = true;
  });
  EXPECT_EQ(read, 2);
}

// The library path: recordings on disk, one trip of two with a braking over the boundary and
// a locked event recording in a trip of its own; a broken file is reported, not fatal.
TEST(TripIncidents, FromRecordingsOnDisk) {
  TempDir dir;
  const int64_t t0 = LocalTimeToTime(2024, 5, 6, 7, 0, 0);
  auto spec = [](int speed) {
    RecordingSpec s;
    s.gsensorRate = 10;
    s.gsensorRange = 8;
    for (int i = 0; i < 10; ++i)
      s.fixes.push_back(MakeFix(48.1 + i * 1e-4, 11.5, 500, speed, 90, true));
    s.samples.assign(100, GSensorSample{0, 0, 16});
    return s;
  };
  WriteRecording(dir / "FILE0001.MP4", t0, 10000, spec(50));
  WriteRecording(dir / "FILE0002.MP4", t0 + 10, 10000, spec(35));
  RecordingSpec knock = spec(50);
  knock.samples[42].y = 40;
  WriteRecording(dir / "FILG0003.MP4", t0 + 100, 10000, knock);

  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetGroups().size(), 2u);
  const TripIncidents all = FindAllIncidents(library, IncidentThresholds{});
  EXPECT_TRUE(all.errors.empty());
  ASSERT_EQ(all.incidents.size(), 2u) << Describe(all.incidents);
  EXPECT_EQ(all.incidents[0].kind, IncidentKind::HardBraking);
  EXPECT_EQ(all.incidents[0].iRecording, 1);
  EXPECT_EQ(all.incidents[0].iGroup, 0);
  EXPECT_EQ(all.incidents[0].llMs, 0);
  EXPECT_EQ(all.incidents[0].llTripMs, 10000);
  EXPECT_EQ(RecordingTripOffsetMs(library, 1), 10000);
  // The knock in the locked recording: the lock and the impact at the same moment, one incident.
  EXPECT_EQ(all.incidents[1].kind, IncidentKind::Impact);
  EXPECT_TRUE(all.incidents[1].bLocked);
  EXPECT_EQ(all.incidents[1].iRecording, 2);
  EXPECT_EQ(all.incidents[1].iGroup, 1);
  EXPECT_EQ(all.incidents[1].llMs, 4200);

  // Trip positions back to recordings, as the window starts "3 s before" an incident.
  struct Pos {
    int group;
    int64_t tripMs;
    int recording;
    int64_t ms;
  };
  for (const Pos& p : {Pos{0, 10000 - 3000, 0, 7000}, Pos{0, 10000, 1, 0}, Pos{0, -500, 0, 0},
                       Pos{0, 25000, 1, 10000}, Pos{1, 1200, 2, 1200}}) {
    int recording = -1;
    int64_t ms = -1;
    ASSERT_TRUE(TripPositionToRecording(library, p.group, p.tripMs, recording, ms));
    EXPECT_EQ(recording, p.recording) << p.tripMs;
    EXPECT_EQ(ms, p.ms) << p.tripMs;
  }
  int recording = -1;
  int64_t ms = -1;
  EXPECT_FALSE(TripPositionToRecording(library, 2, 0, recording, ms));

  // A recording that became unreadable is reported and the rest still searched.
  std::filesystem::permissions(dir / "FILE0001.MP4", std::filesystem::perms::none);
  if (::access((dir / "FILE0001.MP4").c_str(), R_OK) != 0) {
    const TripIncidents some = FindTripIncidents(library, 0, IncidentThresholds{});
    ASSERT_EQ(some.errors.size(), 1u);
    EXPECT_NE(some.errors[0].find("FILE0001.MP4"), std::string::npos);
  }
}

}  // namespace
