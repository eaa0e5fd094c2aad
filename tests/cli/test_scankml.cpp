// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli scan and kml on a card written by the test writers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/recording/timeutil.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

// Runs the command-line program as a child process on a small card and checks its exit status,
// standard output and standard error together. SetUp fills the card with three recordings, one of
// them write-protected, and a text file; the second folder starts empty and takes the exports.
// Status 0 means success, 1 that some of the inputs failed, and 2 that the call produced nothing.
// The expected names and times all derive from t0 and the offsets in SetUp, so a change there has
// to be carried into the literals of the tests.
class ScanKmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FILE0001 runs 60 s, so a start at t0 + 61 leaves a gap of one second and both files form one
    // trip. The third, starting at 600 s, opens a second trip.
    WriteRecording(card / "DCIM/100MEDIA/FILE0001.MP4", t0);
    WriteRecording(card / "DCIM/100MEDIA/FILE0002.MP4", t0 + 61);
    WriteRecording(card / "DCIM/100MEDIA/XYZG0003.MOV", t0 + 600, 30500);
    WriteBytes(card / "DCIM/100MEDIA/INFO.TXT", Bytes{'x'});
    ::chmod((card / "DCIM/100MEDIA/FILE0002.MP4").c_str(), 0444);
  }
  ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), CliPath());
    return RunProcess(args);
  }

  // Must stay above t0: members are initialised in declaration order, and t0 is converted from
  // local time under this zone.
  ScopedTimeZone zone{"CST-8"};  // inherited by the program
  TempDir card;
  TempDir out;
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

TEST_F(ScanKmlTest, ScanJsonIsOneExactObject) {
  const ProcessResult r = Cli({"scan", "--json", card.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string folder = card.path() + "/DCIM/100MEDIA/";
  EXPECT_EQ(r.out,
            "{\"groups\":["
            "{\"row\":[\"G0\",\"FHD\",\"2014-02-01 04:00:00\",\" 120 s \",\" 0 MB\"],"
            "\"flags\":2,\"firstFile\":0,\"files\":2},"
            "{\"row\":[\"G1\",\"FHD\",\"2014-02-01 04:10:00\",\" 30 s \",\" 0 MB\"],"
            "\"flags\":1,\"firstFile\":2,\"files\":1}],"
            "\"files\":["
            "{\"row\":[\"G0-0\",\"FILE0001.MP4\",\"04:00:00\",\"04:01:00\",\" 0 MB\",\"" +
                folder + "\"],\"flags\":0,\"path\":\"" + folder +
                "FILE0001.MP4\",\"start\":\"2014-01-31T20:00:00.000Z\",\"channel\":null,"
                "\"pairedWith\":[],\"damaged\":null,\"telemetryDamaged\":false},"
                "{\"row\":[\"G0-1\",\"FILE0002.MP4\",\"04:01:01\",\"04:02:01\",\" 0 MB\",\"" +
                folder + "\"],\"flags\":2,\"path\":\"" + folder +
                "FILE0002.MP4\",\"start\":\"2014-01-31T20:01:01.000Z\",\"channel\":null,"
                "\"pairedWith\":[],\"damaged\":null,\"telemetryDamaged\":false},"
                "{\"row\":[\"G1-0\",\"XYZG0003.MOV\",\"04:10:00\",\"04:10:30\",\" 0 MB\",\"" +
                folder + "\"],\"flags\":1,\"path\":\"" + folder +
                "XYZG0003.MOV\",\"start\":\"2014-01-31T20:10:00.000Z\",\"channel\":null,"
                "\"pairedWith\":[],\"damaged\":null,\"telemetryDamaged\":false}],"
                "\"damaged\":0,\"skipped\":1}\n");
}

TEST_F(ScanKmlTest, ScanTablesListTripsAndRecordings) {
  // The folder is given with a trailing slash here and without one in the JSON test; the summary
  // must not double it.
  const ProcessResult r = Cli({"scan", card.path() + "/"});
  EXPECT_EQ(r.status, 0);
  const auto lines = SplitLines(r.out);
  // Summary, blank, group header + 2, blank, file header + 3.
  ASSERT_EQ(lines.size(), 10u) << r.out;
  EXPECT_EQ(lines[0], "3 recordings in 2 trips below " + card.path() + "/");
  EXPECT_EQ(lines[2].substr(0, 5), "Group");
  EXPECT_NE(lines[2].find("File Size"), std::string::npos);
  EXPECT_EQ(lines[4].substr(0, 2), "G1");
  EXPECT_EQ(lines[6].substr(0, 2), "ID");
  EXPECT_EQ(lines[9].substr(0, 4), "G1-0");
  EXPECT_NE(lines[9].find("XYZG0003.MOV"), std::string::npos);
}

TEST_F(ScanKmlTest, ScanOfAnEmptyFolderListsNothing) {
  const ProcessResult r = Cli({"scan", "--json", out.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{\"groups\":[],\"files\":[],\"damaged\":0,\"skipped\":0}\n");
  EXPECT_EQ(r.err, "tarvik-cli scan: no recordings found in " + out.path() + "\n");
}

TEST_F(ScanKmlTest, ScanOfAFolderWithNothingReadableSaysWhatItSkipped) {
  WriteBytes(out / "notes.txt", Bytes{'x'});
  WriteBytes(out / "FILE0001.MP4", Bytes());
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"scan", out.path()};
    if (json) args.insert(args.begin() + 1, "--json");
    const ProcessResult r = Cli(args);
    EXPECT_EQ(r.status, 0);
    // The walk order decides which file is named first.
    const std::string head =
        "tarvik-cli scan: no recordings found in " + out.path() + ": 2 files skipped, e.g. ";
    EXPECT_TRUE(r.err == head + "notes.txt: not a recording\n" ||
                r.err == head + "FILE0001.MP4: empty file\n")
        << r.err;
  }
}

TEST_F(ScanKmlTest, ScanJsonGivesStartChannelAndPairsOfEveryFile) {
  // A front and rear camera's card: the rear named a second later, a damaged file beside them.
  WriteRecording(out / "Movie/2026_0101_120000_0001F.MP4", 0);
  WriteRecording(out / "Movie/2026_0101_120001_0001R.MP4", 0);
  WriteRecording(out / "Movie/2026_0101_120100_0002F.MP4", 0);
  WriteBytes(out / "Movie/2026_0101_120200_0003F.MP4", Bytes().Zeros(100));
  const ProcessResult r = Cli({"scan", "--json", out.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string movie = out.path() + "/Movie/";
  const auto fileJson = [&](const std::string& name) {
    const size_t at = r.out.find("\"path\":\"" + movie + name + "\"");
    return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('}', at) - at);
  };
  EXPECT_EQ(fileJson("2026_0101_120000_0001F.MP4"),
            "\"path\":\"" + movie +
                "2026_0101_120000_0001F.MP4\",\"start\":\"2026-01-01T04:00:00.000Z\","
                "\"channel\":\"front\",\"pairedWith\":[\"" +
                movie +
                "2026_0101_120001_0001R.MP4\"],\"damaged\":null,\"telemetryDamaged\":false");
  EXPECT_EQ(fileJson("2026_0101_120100_0002F.MP4"),
            "\"path\":\"" + movie +
                "2026_0101_120100_0002F.MP4\",\"start\":\"2026-01-01T04:01:00.000Z\","
                "\"channel\":\"front\",\"pairedWith\":[],\"damaged\":null,"
                "\"telemetryDamaged\":false");
  EXPECT_NE(fileJson("2026_0101_120200_0003F.MP4").find("\"damaged\":\"not a recording\""),
            std::string::npos)
      << r.out;
  EXPECT_EQ(fileJson("2026_0101_120001_0001R.MP4"), "") << "a channel is no row of its own";
  EXPECT_NE(r.out.find("\"damaged\":1,\"skipped\":0}"), std::string::npos) << r.out;

  const ProcessResult table = Cli({"scan", out.path()});
  const auto lines = SplitLines(table.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "3 recordings in 1 trips below " + out.path());  // the name gives 12:02
  EXPECT_EQ(lines[1], "1 of them could not be read (marked damaged)");
  const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("2026_0101_120000_0001F.MP4") != std::string::npos;
  });
  ASSERT_NE(row, lines.end());
  EXPECT_NE(row->find("  2"), std::string::npos) << *row;  // two channels
}

// The two-channel demo card: four moments of one trip, each a front row with its rear channel
// (one rear named a second later), the knock's pair in the locked folder.
TEST_F(ScanKmlTest, TwoChannelDemoCardListsPairedMomentsOfOneTrip) {
  const ProcessResult made =
      RunProcess({TARVIK_BINARY_DIR "/tools/mkcard/mkcard", "--two-channel", out.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  const ProcessResult r = Cli({"scan", "--json", out.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string movie = out.path() + "/DCIM/Movie/";
  const struct {
    const char* front;
    const char* rear;
    int flags;
  } moments[] = {
      {"2026_0612_083000_0001F.MP4", "2026_0612_083000_0001R.MP4", 0},
      {"2026_0612_083010_0002F.MP4", "2026_0612_083011_0002R.MP4", 0},
      {"RO/2026_0612_083020_0003F.MP4", "RO/2026_0612_083020_0003R.MP4", 1},
      {"2026_0612_083030_0004F.MP4", "2026_0612_083030_0004R.MP4", 0},
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.front);
    const size_t at = r.out.find("\"path\":\"" + movie + m.front + "\"");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t rowAt = r.out.rfind("{\"row\"", at);
    const std::string file = r.out.substr(rowAt, r.out.find('}', at) - rowAt);
    EXPECT_NE(file.find("\"flags\":" + std::to_string(m.flags) + ","), std::string::npos) << file;
    EXPECT_NE(file.find("\"channel\":\"front\",\"pairedWith\":[\"" + movie + m.rear + "\"]"),
              std::string::npos)
        << file;
  }
  EXPECT_NE(r.out.find("\"groups\":[{\"row\":[\"G0\""), std::string::npos);
  EXPECT_EQ(r.out.find("\"G1\""), std::string::npos) << "one trip";
}

TEST_F(ScanKmlTest, ScanRefusesWhatIsNotAFolder) {
  const std::string file = card / "DCIM/100MEDIA/FILE0001.MP4";
  // A path that does not exist and a path to a plain file are refused alike: nothing on standard
  // output, so a reader of the JSON never gets half an object, and one error line naming the path.
  for (const std::string& bad : {card / "missing", file}) {
    const ProcessResult r = Cli({"scan", "--json", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
    ASSERT_EQ(SplitLines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
  }
  // A missing folder argument and an unknown option also end with 2.
  EXPECT_EQ(Cli({"scan"}).status, 2);
  EXPECT_EQ(Cli({"scan", "--csv", card.path()}).status, 2);
}

TEST_F(ScanKmlTest, KmlWritesOneFilePerRecordingAndNamesTheFailures) {
  const std::string a = card / "DCIM/100MEDIA/FILE0001.MP4";
  const std::string b = card / "DCIM/100MEDIA/XYZG0003.MOV";
  const std::string missing = card / "FILE0009.MP4";
  const std::string junk = card / "DCIM/100MEDIA/INFO.TXT";
  const ProcessResult r = Cli({"kml", a, missing, "--out", out.path(), junk, b});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(SplitLines(r.out),
            (std::vector<std::string>{out / "FILE0001_2014_02_01_04-00-00.KML",
                                      out / "XYZG0003_2014_02_01_04-10-00.KML"}));
  const auto errors = SplitLines(r.err);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find(missing), std::string::npos);
  EXPECT_NE(errors[1].find(junk), std::string::npos);

  const std::string kml = ReadFileText(out / "FILE0001_2014_02_01_04-00-00.KML");
  EXPECT_NE(kml.find("GPS Path of Car DV \"FILE0001.MP4\" 2014/02/01 04:00:00<"),
            std::string::npos);
  EXPECT_NE(kml.find("<coordinates>\n121.500000,25.050000,30\n\n"), std::string::npos) << kml;
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out.path())) ++entries;
  EXPECT_EQ(entries, 2u);

  EXPECT_EQ(Cli({"kml", a, "--out=" + out.path()}).status, 0);
  EXPECT_EQ(Cli({"kml", missing, junk, "--out", out.path()}).status, 2);
}

TEST_F(ScanKmlTest, KmlRefusesAnUnusableOutputFolder) {
  const std::string a = card / "DCIM/100MEDIA/FILE0001.MP4";
  for (const std::string& bad : {out / "missing", a}) {
    const ProcessResult r = Cli({"kml", a, "--out", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(SplitLines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
  }
  // The output folder has to exist beforehand; a mistyped path must not be created.
  EXPECT_FALSE(fs::exists(out / "missing"));
  EXPECT_EQ(Cli({"kml", a}).status, 2);
  EXPECT_EQ(Cli({"kml", "--out", out.path()}).status, 2);
}

}  // namespace
