// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli info and track on recordings written by the test writers.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <sstream>
#include <tuple>

#include "layoutwriter.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tracecapture.h"

using namespace tarvik::test;

namespace {

std::vector<GpsInfo> Fixes(int n) {
  std::vector<GpsInfo> f;
  for (int i = 0; i < n; ++i)
    f.push_back(
        MakeFix(25.5 + i * 0.001, 121.25, 30 + i, 50 + i, 2 * i, true, {2014, 5, 6, 7, 8, i}));
  return f;
}

// Each test gets its own directory and runs the real program on files written there. The zone is
// fixed to UTC so that printed and computed times don't depend on the machine.
class CliTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Layout& layout) {
    const std::string path = dir / name;
    WriteLayout(path, layout);
    return path;
  }
  // The arguments come by value because the program path is inserted in front; the caller's list,
  // often a shared table row, stays as it was.
  ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), CliPath());
    return RunProcess(args);
  }
  TempDir dir;
  ScopedTimeZone zone{"UTC0"};  // inherited by the program
};

}  // namespace

TEST_F(CliTest, InfoJsonHasOneExactObjectPerFile) {
  RecordingSpec recipe;
  recipe.width = 1280;
  recipe.height = 720;
  recipe.durationMs = 5000;
  recipe.fixes = Fixes(5);
  recipe.samples = std::vector<GSensorSample>(50, GSensorSample{1, 2, 3});
  recipe.gsensorRange = 4;
  recipe.mediaBytes = 100;
  const Layout layout = IsoRecording(recipe);
  const std::string mp4 = Write("FILE0001.MP4", layout);
  const Bytes flat = Flatten(layout);
  const std::string text(flat.data().begin(), flat.data().end());
  const std::string gpsOffset = std::to_string(text.find("gps0") + 4);
  const std::string gsenOffset = std::to_string(text.find("gsen") + 4);
  recipe.gpsLayout = GpsLayout::None;
  const std::string damaged = Write("FILE0002.MOV", IsoRecording(recipe));

  ProcessResult r = Cli({"info", "--json", mp4, damaged});
  EXPECT_EQ(r.status, 1) << "one recording failed";
  EXPECT_EQ(r.err, "");
  const auto lines = SplitLines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  // begin: 2014-05-06 07:08:00 in UTC.
  EXPECT_EQ(lines[0],
            "{\"path\":\"" + mp4 +
                "\",\"result\":0,\"telemetry\":\"camera\",\"start\":\"2014-05-06T07:08:00.000Z\","
                "\"gpsOffset\":" +
                gpsOffset + ",\"gpsSize\":160,\"gsensorOffset\":" + gsenOffset +
                ","
                "\"gsensorSize\":150,\"gpsCount\":5,\"gpsEntries\":0,\"width\":1280,\"height\":720,"
                "\"begin\":1399360080,\"durationMs\":5000,\"durationS\":5,\"fileSize\":" +
                std::to_string(flat.size()) +
                ","
                "\"gpsParam\":[1,0,0,0],\"gsensorParam\":[10,4,0,0]}");
  EXPECT_EQ(lines[1].substr(0, lines[1].find(",\"telemetry\"")),
            "{\"path\":\"" + damaged + "\",\"result\":-1");
  EXPECT_NE(lines[1].find("\"width\":1280,\"height\":720,\"begin\":0,\"durationMs\":5000"),
            std::string::npos);

  ProcessResult table = Cli({"info", mp4});
  EXPECT_EQ(table.status, 0);
  ASSERT_EQ(SplitLines(table.out).size(), 2u);
  EXPECT_NE(table.out.find("2014-05-06 07:08:00"), std::string::npos);
  EXPECT_NE(table.out.find("HD"), std::string::npos);
}

// Status 2 means that nothing was reported or the command line was wrong; status 1 means that some
// of the recordings failed, as with one good and one missing file.
TEST_F(CliTest, BadInputGivesOneLineAndTheRightStatus) {
  RecordingSpec recipe;
  recipe.fixes = Fixes(2);
  recipe.mediaBytes = 10;
  const std::string good = Write("FILE0001.MP4", IsoRecording(recipe));
  const std::string missing = dir / "NOPE0001.MP4";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errHas;
  };
  const Case cases[] = {
      {{"info", missing}, 2, missing + ": No such file or directory\n"},
      {{"info", good, missing}, 1, missing},
      {{"info", dir.path()}, 2, dir.path() + ": Is a directory"},
      {{"info", "--bogus", good}, 2, "unknown option '--bogus'"},
      {{"info"}, 2, "no recording given"},
      {{"track", missing}, 2, missing},
      {{"track", good, good}, 2, "exactly one"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
  };
  const size_t usageLines = SplitLines(Cli({"--help"}).out).size();
  // With a usage text of one line or less, the line count below could hardly tell an error with
  // usage from one without.
  ASSERT_GT(usageLines, 1u);
  for (const auto& c : cases) {
    ProcessResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    // One line, but an unknown command also shows the usage.
    EXPECT_EQ(SplitLines(r.err).size(), c.args[0] == "frobnicate" ? 1 + usageLines : 1u) << r.err;
  }
}

TEST_F(CliTest, TrackReadsBothGpsLayoutsAsThePlayerDoes) {
  RecordingSpec recipe;
  recipe.fixes = Fixes(3);
  recipe.fixes[1].byValid = 0;
  recipe.fixes[2].dblLatitude = 20000.0;  // not convertible
  recipe.gpsRate = 2;
  recipe.samples = {{64, -64, 32}, {0, 1, -1}};
  recipe.gsensorRate = 0;
  recipe.gsensorRange = 2;
  recipe.durationMs = 1000;
  recipe.mediaBytes = 10;
  // The same stored date reads as the camera's local time in gps0 blocks (the test zone is
  // UTC) and as the track layout's UTC fields (year + 1970, month + 1) in the fifth track.
  auto expected = [](const std::string& day) {
    const std::string utc = "\"utc\":\"" + day + "T07:08:0";
    return "\"gpsRate\":2,\"fixes\":["
           "{\"index\":0,\"timeMs\":0,\"lat\":25.5,\"lon\":121.25,\"alt\":30,\"speed\":50,"
           "\"heading\":0,\"valid\":true," +
           utc +
           "0.500Z\"},"
           "{\"index\":1,\"timeMs\":500,\"lat\":25.501,\"lon\":121.25,\"alt\":31,\"speed\":51,"
           "\"heading\":2,\"valid\":false," +
           utc +
           "1.000Z\"},"
           "{\"index\":2,\"timeMs\":1000,\"lat\":null,\"lon\":null,\"alt\":32,\"speed\":52,"
           "\"heading\":4,\"valid\":true," +
           utc +
           "2.000Z\"}],"
           "\"gsensor\":{\"rate\":2,\"range\":2,\"samples\":[{\"timeMs\":0,\"x\":1,\"y\":-1,\"z\":"
           "0.5},"
           "{\"timeMs\":500,\"x\":0,\"y\":0.015625,\"z\":-0.015625}]}}";
  };
  // A gps0 box in an MP4 (no offset table), the fifth-track table, and a MOV.
  for (auto [name, layout, day] :
       {std::tuple{"FILE0001.MP4", GpsLayout::Gps0TopLevel, "2014-05-06"},
        std::tuple{"FILE0002.MP4", GpsLayout::GpsTrack, "1984-06-06"},
        std::tuple{"FILE0003.MOV", GpsLayout::Gps0InMoov, "2014-05-06"}}) {
    SCOPED_TRACE(name);
    recipe.gpsLayout = layout;
    const std::string path = Write(name, IsoRecording(recipe));
    ProcessResult r = Cli({"track", "--json", path});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(SplitLines(r.out).size(), 1u);
    const std::string line = SplitLines(r.out)[0];
    const std::string want = expected(day);
    ASSERT_GT(line.size(), want.size());
    EXPECT_EQ(line.substr(line.size() - want.size()), want);
  }

  ProcessResult csv = Cli({"track", "--csv", dir / "FILE0001.MP4"});
  EXPECT_EQ(csv.status, 0);
  const auto lines = SplitLines(csv.out);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "index,time_ms,latitude,longitude,altitude_m,speed_kmh,heading_deg,valid");
  EXPECT_EQ(lines[1], "0,0,25.500000,121.250000,30,50,0,1");
  EXPECT_EQ(lines[3], "2,1000,,,32,52,4,1");
  EXPECT_EQ(lines[5], "sample,time_ms,x_g,y_g,z_g");
  EXPECT_EQ(lines[7], "1,500,0.0000,0.0156,-0.0156");
}

TEST_F(CliTest, TrackOfADamagedRecording) {
  // Last fix without its trailer: the reader says -1 but the track is still there.
  RecordingSpec recipe;
  recipe.fixes = Fixes(4);
  recipe.fixes.back().abyTrailer[0] = 0;
  recipe.mediaBytes = 10;
  const std::string path = Write("FILE0001.AVI", AviRecording(recipe));
  ProcessResult r = Cli({"track", "--json", path});
  // Status 1, not 2, because the track is printed in spite of the damage; index 3 is the damaged
  // fix itself.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"index\":3"), std::string::npos);
  EXPECT_NE(r.err.find("damaged"), std::string::npos);
}

// Every layout: info --json names it and gives the start, duration and number of fixes; track
// --json gives each fix's UTC and the samples in g with their times.
TEST_F(CliTest, InfoAndTrackOnEveryLayout) {
  const int64_t t0 = 1767268800000;  // 2026-01-01 12:00:00 UTC
  struct Case {
    LayoutKind kind;
    const char* id;
    size_t fixes;
    std::string start;
  };
  const Case cases[] = {
      {LayoutKind::FreeGps, "freegps", 3, "\"2026-01-01T12:00:00.000Z\""},
      {LayoutKind::Gpmf, "gpmf", 3, "\"2026-01-01T12:00:00.000Z\""},
      {LayoutKind::Camm, "camm", 3, "\"2026-01-01T12:00:00.000Z\""},
      {LayoutKind::NmeaTrack, "nmea-track", 3, "\"2026-01-01T12:00:00.000Z\""},
      {LayoutKind::NmeaBox, "nmea-box", 3, "\"2026-01-01T12:00:00.000Z\""},
      // One position and no time of its own: the container's creation time.
      {LayoutKind::Iso6709, "iso6709", 1, "\"2025-12-31T23:00:00.000Z\""},
      {LayoutKind::Plain, "none", 0, "\"2025-12-31T23:00:00.000Z\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LayoutRecipe s;
    s.fixes = DriveFixes(3, t0);
    s.durationMs = 3000;
    s.creationUnix = t0 / 1000 - 13 * 3600;
    s.accel = {{0, 0, 1}, {0.5, 0, 1}};
    const std::string path = Write(std::string(c.id) + ".mp4", LayoutRecording(c.kind, s));
    const ProcessResult info = Cli({"info", "--json", path});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"result\":0,\"telemetry\":\"" + std::string(c.id) +
                            "\",\"start\":" + c.start),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\"gpsCount\":" + std::to_string(c.fixes) + ","), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\"durationMs\":3000,"), std::string::npos) << info.out;

    const ProcessResult track = Cli({"track", "--json", path});
    EXPECT_EQ(track.status, 0) << track.err;
    if (c.fixes == 3) {
      EXPECT_NE(track.out.find("\"index\":1,\"timeMs\":1000,\"lat\":48.137"), std::string::npos)
          << track.out;
      EXPECT_NE(track.out.find("\"utc\":\"2026-01-01T12:00:02.000Z\"}"), std::string::npos)
          << track.out;
    }
  }
  // The public recording of the action camera's drone: its own fixes, not a start in 1999.
  const ProcessResult karma =
      Cli({"info", "--json", std::string(TARVIK_SOURCE_DIR) + "/tests/data/gopro/karma.mp4"});
  EXPECT_EQ(karma.status, 0);
  EXPECT_NE(karma.out.find("\"telemetry\":\"gpmf\",\"start\":\"2017-04-17T19:27:57.5"),
            std::string::npos)
      << karma.out;
}

// info tells the start the scan tells, down to the last sources of the chain: a date in the
// name, and the file's modification time when nothing else has one.
TEST_F(CliTest, InfoGivesTheStartTheScanGives) {
  struct Case {
    const char* name;
    int64_t modifiedS;
    const char* start;
  };
  const Case cases[] = {
      {"VID_20260101_120000.mp4", 1700000000, "\"2026-01-01T12:00:00.000Z\""},
      {"plain.mp4", 1700000000, "\"2023-11-14T22:13:20.000Z\""},
  };
  LayoutRecipe s;
  s.durationMs = 3000;  // no telemetry, no creation time
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir card;
    const std::string path = card / c.name;
    WriteLayout(path, LayoutRecording(LayoutKind::Plain, s));
    const timeval times[2] = {{c.modifiedS, 0}, {c.modifiedS, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
    const ProcessResult info = Cli({"info", "--json", path});
    EXPECT_NE(info.out.find(std::string("\"start\":") + c.start), std::string::npos) << info.out;
    const ProcessResult scan = Cli({"scan", "--json", card.path()});
    EXPECT_NE(scan.out.find(std::string("\"start\":") + c.start), std::string::npos) << scan.out;
  }
}
