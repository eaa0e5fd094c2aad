// SPDX-License-Identifier: GPL-3.0-or-later
// The current recording's telemetry: reading it per container, the track and chart it sends,
// and the fix the position sync (SyncToTime, DrawDrivenPath) picks for a playback time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/library/videomountmgr.h"
#include "core/recording/camerafix.h"
#include "core/recording/timeutil.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "tracecapture.h"

using namespace tarvik::test;

namespace {

// Fix i: speed i km/h, heading 2i degrees, valid unless listed.
std::vector<GpsInfo> Drive(int count, std::initializer_list<int> invalid = {}) {
  std::vector<GpsInfo> fixes;
  for (int i = 0; i < count; ++i) {
    bool valid = std::find(invalid.begin(), invalid.end(), i) == invalid.end();
    // Neighbouring fixes differ in position, speed and heading, so a wrong index shows in each of
    // them: fix 4 lies at 25.004, 121.504 with speed 4 and heading 8.
    fixes.push_back(MakeFix(25.0 + i * 0.001, 121.5 + i * 0.001, 10 + i, i, 2 * i, valid));
  }
  return fixes;
}

std::vector<GSensorSample> Shake(int count) {
  std::vector<GSensorSample> samples;
  // Sample i is (i, -i, 64 - i), which fits int8_t for counts up to 128.
  for (int i = 0; i < count; ++i) samples.push_back({int8_t(i), int8_t(-i), int8_t(64 - i)});
  return samples;
}

// The fixes read back are the written ones in domain units.
bool SameFixes(const std::vector<TelemetryFix>& read, const std::vector<GpsInfo>& written) {
  const std::vector<TelemetryFix> want = DecodeCameraFixes(written, false, 1);
  if (read.size() != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    const TelemetryFix& a = read[i];
    const TelemetryFix& b = want[i];
    if (a.timeMs != b.timeMs || a.latitude != b.latitude || a.longitude != b.longitude ||
        a.speedKmh != b.speedKmh || a.headingDeg != b.headingDeg || a.altitudeM != b.altitudeM ||
        a.valid != b.valid)
      return false;
  }
  return true;
}

class SyncTest : public ::testing::Test {
 protected:
  // Opens one recording as a single file, makes it current and forgets the calls so far.
  void Load(const std::string& name, const RecordingSpec& recipe) {
    WriteRecording(dir / name, t0, recipe.durationMs, recipe);
    // An ASSERT in here ends only Load, not the test that called it; the failure is still
    // recorded.
    ASSERT_EQ(library.Open(dir.path(), name), 1);
    ASSERT_EQ(library.GetFileCount(), 1);
    ASSERT_EQ(library.LoadFileData(0), 1);
    Forget();
  }
  void Forget() {
    views.map.Reset();
    views.chart.calls.clear();
    views.main.speed.speeds.clear();
    views.main.compass.calls.clear();
  }
  static RecordingSpec Recipe(int fixes, uint8_t rate, std::initializer_list<int> invalid = {}) {
    RecordingSpec recipe;
    recipe.fixes = Drive(fixes, invalid);
    recipe.gpsRate = rate;
    return recipe;
  }

  void SetUp() override { views.Attach(library); }

  // POSIX zone strings count westwards, so CST-8 is eight hours ahead of UTC. Members are built in
  // order: the zone must stay above t0, which is worked out from local time, and views above
  // library, so that the library is destroyed before the views attached to it.
  ScopedTimeZone zone{"CST-8"};
  TempDir dir;
  FakeViews views;
  CVideoMountMgr library;
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

TEST_F(SyncTest, LoadSendsTheValidTrackAndTheChart) {
  GpsInfo a{};
  a.dblLatitude = 2503.1234;
  a.dblLongitude = 12130.5;
  a.byValid = 1;
  GpsInfo invalid = a;
  invalid.byValid = 2;  // only bit 0 counts
  GpsInfo unconvertible = a;
  unconvertible.dblLatitude = 20000.0;
  GpsInfo south = a;
  south.dblLatitude = -3345.0;
  south.abyTrailer[0] = kGpsTrailer0;
  south.abyTrailer[1] = kGpsTrailer1;
  RecordingSpec recipe;
  recipe.fixes = {a, invalid, unconvertible, south};
  recipe.samples = Shake(30);
  recipe.gsensorRate = 10;
  recipe.gsensorRange = 4;
  WriteRecording(dir / "FILE0001.MOV", t0, 60000, recipe);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  Forget();

  ASSERT_EQ(library.LoadFileData(0), 1);
  EXPECT_EQ(library.GetCurrentFile(), 0);
  EXPECT_EQ(views.map.statements, (std::vector<std::string>{"pathdrived_delete()", "path_delete()",
                                                            "path_plot(25.052057,121.508333)",
                                                            "path_plot(-33.750000,121.508333)"}));
  EXPECT_EQ(views.chart.calls,
            (std::vector<std::string>{"ClearData()", "SetRange(4,2)", "ClearData()",
                                      "AddSamples(30)", "UpdateTimeBase()", "SetSampleRate(0.01)",
                                      "SetPixelsPerMs(0.01)", "SetWindowMode(0)"}));
  EXPECT_EQ(views.chart.samples, 30u);
}

TEST_F(SyncTest, ChartRateFallsBackToSamplesOverDuration) {
  RecordingSpec recipe = Recipe(2, 1);
  recipe.samples = Shake(30);
  recipe.gsensorRate = 0;
  recipe.durationMs = 60000;
  Load("FILE0001.MP4", recipe);
  // Load has already read the file once and cleared the recorded calls, so it is read again. With
  // no stored rate, 30 samples over 60000 ms give 0.0005.
  ASSERT_EQ(library.LoadFileData(0), 1);
  EXPECT_NE(std::find(views.chart.calls.begin(), views.chart.calls.end(), "SetSampleRate(0.0005)"),
            views.chart.calls.end());
}

TEST_F(SyncTest, EachContainerGivesBackItsTelemetry) {
  struct Case {
    const char* name;
    GpsLayout layout;
  };
  // The MP4 GPS track is a table of positions, one per fix; an MP4 with a gps0 box, MOV and
  // AVI hold the fixes in one piece.
  const Case cases[] = {{"FILE0001.MP4", GpsLayout::GpsTrack},
                        {"FILE0002.MP4", GpsLayout::Gps0TopLevel},
                        {"FILE0003.MOV", GpsLayout::Gps0InMoov},
                        {"FILE0004.AVI", GpsLayout::Gps0TopLevel}};
  for (const Case& c : cases) {
    RecordingSpec recipe = Recipe(12, 1);
    recipe.gpsLayout = c.layout;
    recipe.samples = Shake(20);
    WriteRecording(dir / c.name, t0, 60000, recipe);
    ASSERT_EQ(library.Open(dir.path(), c.name), 1) << c.name;
    ASSERT_EQ(library.GetFileCount(), 1) << c.name;
    views.map.Reset();
    ASSERT_EQ(library.LoadFileData(0), 1) << c.name;
    EXPECT_TRUE(SameFixes(library.GetGpsInfo(), recipe.fixes)) << c.name;
    ASSERT_EQ(library.GetGSensorData().size(), 20u) << c.name;
    EXPECT_DOUBLE_EQ(library.GetGSensorData()[19].z * 128 / 8, 64 - 19) << c.name;
    EXPECT_EQ(views.map.statements.size(), 2u + 12u) << c.name;
  }
}

TEST_F(SyncTest, BlockPastTheEndIsLeftOutAndTheOtherStillShown) {
  RecordingSpec recipe = Recipe(5, 1);
  recipe.samples = Shake(30);
  // GPS block last in the file: the G-sensor box goes ahead of the telemetry boxes.
  RecordingSpec noSamples = recipe;
  noSamples.samples.clear();
  noSamples.idit = FormatLocalTime(t0, "%Y-%m-%d %H:%M:%S");
  Layout gpsLast = IsoRecording(noSamples);
  gpsLast.insert(gpsLast.end() - 1, Segment{Gsen(recipe.samples), 0});
  WriteLayout(dir / "FILE0001.MP4", gpsLast);
  // G-sensor block last, as the writer places it.
  WriteRecording(dir / "FILE0002.MP4", t0 + 600, 60000, recipe);

  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetFileCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const std::string path = library.GetFilePath(i);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
  }

  TraceCapture trace;
  views.map.Reset();
  views.chart.calls.clear();
  ASSERT_EQ(library.LoadFileData(0), 1);
  EXPECT_TRUE(trace.Contains("Gps data over the size of " + library.GetFilePath(0) + "\n"));
  EXPECT_TRUE(library.GetGpsInfo().empty());
  EXPECT_EQ(views.map.statements,
            (std::vector<std::string>{"pathdrived_delete()", "path_delete()"}));
  EXPECT_EQ(views.chart.samples, 30u);
  EXPECT_EQ(views.Sync().SyncToTime(1000, true, true), 0);
  EXPECT_TRUE(views.map.moves.empty());

  trace.Clear();
  views.map.Reset();
  views.chart.calls.clear();
  ASSERT_EQ(library.LoadFileData(1), 1);
  EXPECT_TRUE(trace.Contains("G-Sensor  data over the size of " + library.GetFilePath(1) + "\n"));
  EXPECT_TRUE(library.GetGSensorData().empty());
  EXPECT_EQ(views.chart.calls, (std::vector<std::string>{"ClearData()"}));
  EXPECT_EQ(library.GetGpsInfo().size(), 5u);
  EXPECT_EQ(views.map.statements.size(), 2u + 5u);
}

TEST_F(SyncTest, RecordingThatCannotBeOpenedHoldsNoTelemetry) {
  Load("FILE0001.MP4", Recipe(5, 1));
  std::filesystem::remove(dir / "FILE0001.MP4");
  TraceCapture trace;
  EXPECT_EQ(library.LoadFileData(0), 0);
  EXPECT_TRUE(trace.Contains(dir / "FILE0001.MP4"));
  EXPECT_TRUE(library.GetGpsInfo().empty());
  EXPECT_EQ(views.Sync().SyncToTime(1000, true, true), 0);
  EXPECT_EQ(library.LoadFileData(1), 0);
  EXPECT_EQ(library.LoadFileData(-1), 0);
}

TEST_F(SyncTest, TimePicksTheFix) {
  struct Case {
    uint8_t rate;
    int64_t ms;
    int fix;
  };
  const Case cases[] = {{1, 9999, 9}, {1, 10000, 10}, {10, 1234, 12}, {10, 99, 0},
                        {1, 0, 0},    {1, -1, 0},     {0, 3500, 3}};  // rate 0 counts as 1
  for (const Case& c : cases) {
    CVideoMountMgr fresh;
    views.Attach(fresh);
    WriteRecording(dir / "FILE0001.MP4", t0, 60000, Recipe(20, c.rate));
    ASSERT_EQ(fresh.Open(dir.path(), "FILE0001.MP4"), 1);
    ASSERT_EQ(fresh.LoadFileData(0), 1);
    Forget();
    EXPECT_EQ(views.Sync().SyncToTime(c.ms, false, true), 1) << c.ms;
    ASSERT_EQ(views.main.speed.speeds.size(), 1u) << c.ms;
    EXPECT_EQ(views.main.speed.speeds[0].kmh, c.fix) << c.ms;
    EXPECT_TRUE(views.main.speed.speeds[0].valid) << c.ms;
    EXPECT_EQ(views.main.compass.calls,
              (std::vector<std::string>{"dir " + std::to_string(2 * c.fix)}));
    ASSERT_EQ(views.map.moves.size(), 1u) << c.ms;
    // The marker gets the fix's position in decimal degrees.
    const GpsInfo fix = Recipe(20, c.rate).fixes[c.fix];
    EXPECT_DOUBLE_EQ(views.map.moves[0].latitude, MinutesToDegrees(fix.dblLatitude / 100));
    EXPECT_DOUBLE_EQ(views.map.moves[0].longitude, MinutesToDegrees(fix.dblLongitude / 100));
    EXPECT_EQ(views.map.moves[0].heading, 2 * c.fix);
  }
}

TEST_F(SyncTest, OnlyAChangedFixMovesTheMarker) {
  Load("FILE0001.MP4", Recipe(20, 1));
  EXPECT_EQ(views.Sync().SyncToTime(5000, false, true), 1);
  EXPECT_EQ(views.map.moves.size(), 1u);
  EXPECT_EQ(views.Sync().SyncToTime(5400, false, true), 1);
  EXPECT_EQ(views.map.moves.size(), 1u);
  EXPECT_EQ(views.main.speed.speeds.size(), 1u);
  EXPECT_EQ(views.Sync().SyncToTime(6000, false, true), 1);
  EXPECT_EQ(views.map.moves.size(), 2u);
  // Fix 0 is always shown again.
  EXPECT_EQ(views.Sync().SyncToTime(0, false, true), 1);
  EXPECT_EQ(views.Sync().SyncToTime(300, false, true), 1);
  EXPECT_EQ(views.map.moves.size(), 4u);
  EXPECT_EQ(views.main.speed.speeds.size(), 4u);
}

TEST_F(SyncTest, NoFixForTheTimeResetsTheInstruments) {
  struct Case {
    int64_t ms;
    const char* trace;
  };
  const Case cases[] = {
      {25000, "iNewIdx 25/20 \n"},
      {20000, "iNewIdx 20/20 \n"},
      {3000, "pGpsInfo[iNewIdx].byValid 0 \n"},
      {-5000, "iNewIdx -5/20 \n"},  // before the start: no fix, and no reach outside the track
      {int64_t(1) << 45, "iNewIdx 2147483647/20 \n"},
  };
  Load("FILE0001.MP4", Recipe(20, 1, {3}));
  for (const Case& c : cases) {
    TraceCapture trace;
    Forget();
    EXPECT_EQ(views.Sync().SyncToTime(c.ms, false, true), 0) << c.ms;
    EXPECT_TRUE(trace.Contains(c.trace)) << trace.Text();
    ASSERT_EQ(views.main.speed.speeds.size(), 1u);
    EXPECT_EQ(views.main.speed.speeds[0].kmh, 0);
    EXPECT_FALSE(views.main.speed.speeds[0].valid);
    EXPECT_EQ(views.main.compass.calls, (std::vector<std::string>{"img 0"}));
    EXPECT_TRUE(views.map.moves.empty());
  }
}

TEST_F(SyncTest, UnconvertibleFixSetsTheInstrumentsButNotTheMarker) {
  RecordingSpec recipe = Recipe(10, 1);
  recipe.fixes[4].dblLatitude = 20000.0;
  Load("FILE0001.MP4", recipe);
  TraceCapture trace;
  EXPECT_EQ(views.Sync().SyncToTime(4000, true, true), 0);
  EXPECT_TRUE(trace.Contains("LatLonConvert failed \n"));
  ASSERT_EQ(views.main.speed.speeds.size(), 1u);
  EXPECT_EQ(views.main.speed.speeds[0].kmh, 4);
  EXPECT_TRUE(views.main.speed.speeds[0].valid);
  EXPECT_TRUE(views.map.moves.empty());
}

TEST_F(SyncTest, FlagsChooseChartAndMap) {
  RecordingSpec recipe = Recipe(10, 1);
  recipe.samples = Shake(100);
  Load("FILE0001.MP4", recipe);
  EXPECT_EQ(views.Sync().SyncToTime(2000, false, false), 1);
  EXPECT_TRUE(views.map.moves.empty());
  EXPECT_TRUE(views.chart.calls.empty());
  EXPECT_EQ(views.main.speed.speeds.size(), 1u);

  EXPECT_EQ(views.Sync().SyncToTime((int64_t(1) << 32) + 3000, true, false), 0);  // past the end
  EXPECT_EQ(views.chart.calls, (std::vector<std::string>{"SetIdle(0)", "SetCurrentTime(3000)"}));
}

TEST_F(SyncTest, NoTrackResetsTheInstruments) {
  WriteRecording(dir / "FILE0001.MOV", t0, 60000, Recipe(1, 1));
  ASSERT_EQ(library.Open(dir.path(), "FILE0001.MOV"), 1);
  // Nothing loaded yet: no fixes to show.
  EXPECT_EQ(views.Sync().SyncToTime(0, true, true), 0);
  EXPECT_EQ(views.main.compass.calls, (std::vector<std::string>{"img 0"}));
  EXPECT_TRUE(views.map.moves.empty());
}

TEST_F(SyncTest, DrivenPathCoversTheFixesUpToTheTime) {
  RecordingSpec recipe = Recipe(6, 2, {1});
  recipe.fixes[2].dblLongitude = 30000.0;
  Load("FILE0001.MP4", recipe);
  EXPECT_EQ(views.Sync().DrawDrivenPath(1600), 1);  // 3 fixes: 0, 1 (invalid), 2 (unconvertible)
  ASSERT_EQ(views.map.statements.size(), 2u);
  EXPECT_EQ(views.map.statements[0], "pathdrived_delete()");
  EXPECT_EQ(views.map.statements[1], "pathdrived_plot(25.000000,121.500000)");

  views.map.Reset();
  EXPECT_EQ(views.Sync().DrawDrivenPath(4000000000u), 1);  // past the end: every drawable fix
  ASSERT_EQ(views.map.statements.size(), 1u + 4u);
  EXPECT_EQ(views.map.statements[4], "pathdrived_plot(25.005000,121.505000)");

  views.map.Reset();
  EXPECT_EQ(views.Sync().DrawDrivenPath(0), 1);
  EXPECT_EQ(views.map.statements, (std::vector<std::string>{"pathdrived_delete()"}));
}

}  // namespace
