// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli events and clip on the demo card: the incidents the core finds, as text, JSON and
// CSV; thresholds from the settings file; clips by incident number and by position; exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/library/tripincidents.h"
#include "democard.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

ProcessResult Cli(std::vector<std::string> args) {
  args.insert(args.begin(), CliPath());
  return RunProcess(args);
}

class EventsDemoCard : public DemoCardSuite {
 protected:
  void SetUp() override {
    // The programs started read their thresholds from this folder's settings file only.
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    fs::create_directories(config / "TarvikPlayer");
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  std::string Media(const std::string& name) const { return card() + "/DCIM/100MEDIA/" + name; }

  TempDir config;
  TempDir out;
};

// One JSON object per line: the fields the rows are compared on.
struct JsonRow {
  std::string path, kind;
  long long ms = -1, n = -1, trip = -1;
};

std::vector<JsonRow> ParseRows(const std::string& json) {
  std::vector<JsonRow> rows;
  const std::regex re(
      R"re("n":(\d+),"trip":(\d+),"recording":"[^"]*","path":"([^"]*)","ms":(\d+),.*"kind":"([a-z-]+)")re");
  for (const std::string& line : SplitLines(json)) {
    std::smatch m;
    if (!std::regex_search(line, m, re)) continue;
    rows.push_back({m[3], m[5], std::stoll(m[4]), std::stoll(m[1]), std::stoll(m[2])});
  }
  return rows;
}

TEST_F(EventsDemoCard, JsonListsWhatTheCoreFinds) {
  const ProcessResult r = Cli({"events", "--json", card()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Well-formed JSON, checked by a real parser.
  const std::string file = out / "events.json";
  WriteBytes(file, Bytes().Text(r.out));
  const ProcessResult parsed =
      RunProcess({"/usr/bin/python3", "-c",
                  "import json,sys; d=json.load(open(sys.argv[1])); print(len(d))", file});
  ASSERT_EQ(parsed.status, 0) << parsed.err;

  // The same incidents as the core's list for the card, in the same order.
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  ASSERT_EQ(library.Open(card(), ""), 1);
  const TripIncidents found = FindAllIncidents(library, IncidentThresholds{});
  const auto rows = ParseRows(r.out);
  ASSERT_EQ(rows.size(), found.incidents.size()) << r.out;
  EXPECT_EQ(parsed.out, std::to_string(rows.size()) + "\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Incident& inc = found.incidents[i];
    EXPECT_EQ(rows[i].n, static_cast<long long>(i) + 1);
    EXPECT_EQ(rows[i].kind, IncidentKindName(inc.kind));
    EXPECT_EQ(rows[i].path, library.GetFilePath(inc.iRecording));
    EXPECT_EQ(rows[i].ms, inc.llMs);
    EXPECT_EQ(rows[i].trip, inc.iGroup + 1);
  }

  // The demo card shows each kind it was made with: the knock that locked FILG0003 (one row,
  // the lock joined to the impact) and the hard stop in FILE0007 (the 1080p recording of the
  // second trip).
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_EQ(rows[0].kind, "impact");
  EXPECT_EQ(rows[0].path, Media("FILG0003.MP4"));
  EXPECT_TRUE(found.incidents[0].bLocked);
  EXPECT_NE(SplitLines(r.out)[0].find("\"kind\":\"impact\","), std::string::npos) << r.out;
  EXPECT_NE(SplitLines(r.out)[0].find(",\"locked\":true}"), std::string::npos) << r.out;
  EXPECT_EQ(rows[1].kind, "hard-braking");
  EXPECT_EQ(rows[1].path, Media("FILE0007.MP4"));
  EXPECT_EQ(rows[1].trip, 2);
  EXPECT_NEAR(rows[1].ms, 6000, 1000);
  // A row of one incident has no such field.
  EXPECT_EQ(SplitLines(r.out)[1].find("locked"), std::string::npos) << r.out;
}

TEST_F(EventsDemoCard, TextAndCsv) {
  ProcessResult r = Cli({"events", Media("FILE0007.MP4")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = SplitLines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "1 incident in " + Media("FILE0007.MP4"));
  EXPECT_NE(lines[2].find("hard-braking"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("km/h"), std::string::npos) << lines[2];
  // The columns line up under their captions.
  EXPECT_EQ(lines[2].find("hard-braking"), lines[1].find("Kind")) << r.out;

  r = Cli({"events", "--csv", card()});
  ASSERT_EQ(r.status, 0) << r.err;
  lines = SplitLines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "input,n,trip,recording,path,ms,trip_ms,clock,kind,peak,unit,strength\r");
  EXPECT_NE(lines[1].find(",impact+locked,"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(",hard-braking,"), std::string::npos) << lines[2];
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 11) << lines[i];
}

TEST_F(EventsDemoCard, ThresholdsFromTheSettingsFile) {
  WriteBytes(config / "TarvikPlayer/Tarvik.ini",
             Bytes().Text("[EVENTS]\nImpactG=3\nSpeedChangeKmh=40\nHorizontalG=0.9\n"));
  const ProcessResult r = Cli({"events", "--json", card()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = ParseRows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;  // only the lock is left
  EXPECT_EQ(rows[0].kind, "locked");
}

// Settings the rules cannot use as written are said on the error output, one warning each; the
// search still runs on the defaults (and the held window), and the exit status is unchanged.
TEST_F(EventsDemoCard, SettingsNotUsedAsWrittenAreWarnedAbout) {
  const ProcessResult plain = Cli({"events", "--json", card()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  WriteBytes(config / "TarvikPlayer/Tarvik.ini",
             Bytes().Text("[EVENTS]\nImpactG=0,5\nSpeedChangeKmh=0.5;comment\n"
                          "HorizontalG=1e10\nSwerveWindowMs=1e9\n"));
  const ProcessResult r = Cli({"events", "--json", card()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto warnings = SplitLines(r.err);
  ASSERT_EQ(warnings.size(), 4u) << r.err;
  for (const char* key : {"ImpactG=0,5", "SpeedChangeKmh=0.5;comment", "HorizontalG=1e10",
                          "SwerveWindowMs=1e9 is above 10000"}) {
    const bool said = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
      return line.find("tarvik-cli events: warning: ") == 0 && line.find(key) != std::string::npos;
    });
    EXPECT_TRUE(said) << key << "\n" << r.err;
  }
  // The defaults hold for the rest: the card's incidents are those found without the file,
  // the card having no swerve that a longer window would add.
  EXPECT_EQ(ParseRows(r.out).size(), ParseRows(plain.out).size()) << r.out;
}

// A 30 s recording whose telemetry goes on to 60 s: a hard stop in its video is listed, one
// after its end is not (no row may name a moment the recording does not hold).
TEST(EventsMediaSpan, NothingPastTheEndOfARecording) {
  for (const int stopAt : {20, 45}) {
    SCOPED_TRACE("stop at " + std::to_string(stopAt) + " s");
    TempDir dir, config;
    RecordingSpec recipe;
    for (int i = 0; i < 60; ++i)
      recipe.fixes.push_back(MakeFix(48.1 + i * 1e-4, 11.5, 500, i < stopAt ? 50 : 20, 90, true));
    WriteRecording(dir / "FILE0001.MP4", 1714978800, 30000, recipe);
    const ProcessResult r = RunProcess({"/usr/bin/env", "XDG_CONFIG_HOME=" + config.path(),
                                        CliPath(), "events", "--json", dir / "FILE0001.MP4"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = ParseRows(r.out);
    for (const JsonRow& row : rows) EXPECT_LT(row.ms, 30000) << r.out;
    EXPECT_EQ(rows.size(), stopAt < 30 ? 1u : 0u) << r.out;
  }
}

TEST_F(EventsDemoCard, ExitCodes) {
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  const std::string missing = card() + "/no-such-folder";
  const Row rows[] = {
      {{"events"}, 2},
      {{"events", "--xml", card()}, 2},
      {{"events", missing}, 2},
      {{"events", card(), missing}, 1},
      {{"events", Media("FILE0001.MP4"), Media("FILE0002.MP4")}, 0},
      {{"clip", "--event", "1", card()}, 2},                       // no --out
      {{"clip", "--event", "1", "--out", out.path()}, 2},          // no PATH
      {{"clip", "--event", "9", "--out", out.path(), card()}, 2},  // no such incident
      {{"clip", "--event", "0", "--out", out.path(), card()}, 2},
      {{"clip", "--event", "1", "--at", Media("FILE0001.MP4") + "@3", "--out", out.path(), card()},
       2},
      {{"clip", "--at", Media("FILE0001.MP4") + "@x", "--out", out.path()}, 2},
      {{"clip", "--at", Media("FILE0001.MP4") + "@30", "--out", out.path()}, 2},  // past its end
      {{"clip", "--at", card() + "/NOPE.MP4@3", "--out", out.path(), card()}, 2},
      {{"clip", "--at", Media("FILE0001.MP4") + "@3", "--out", missing}, 2},
      {{"clip", "--at", Media("FILE0001.MP4") + "@3", "--before", "-1", "--out", out.path()}, 2},
  };
  for (const Row& row : rows) {
    const ProcessResult r = Cli(row.args);
    std::string shown;
    for (const auto& a : row.args) shown += a + " ";
    EXPECT_EQ(r.status, row.status) << shown << "\n" << r.err;
    if (row.status == 2) {
      EXPECT_NE(r.err, "") << shown;
    }
  }
  EXPECT_TRUE(FolderEntries(out.path()).empty());
}

TEST_F(EventsDemoCard, ClipOfAnIncidentAndOfAPosition) {
  // Incident 2, the hard stop: 2 s before and 3 s after, from the 1080p recording.
  ProcessResult r =
      Cli({"clip", "--event", "2", "--before", "2", "--after", "3", "--out", out.path(), card()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto written = SplitLines(r.out);
  ASSERT_EQ(written.size(), 3u) << r.out;
  EXPECT_EQ(fs::path(written[0]).filename().string().substr(0, 9), "FILE0007_");
  EXPECT_EQ(fs::path(written[0]).extension(), ".MP4");
  EXPECT_EQ(fs::path(written[1]).extension(), ".GPX");
  EXPECT_EQ(fs::path(written[2]).extension(), ".CSV");
  for (const auto& f : written) EXPECT_TRUE(fs::is_regular_file(f)) << f;
  EXPECT_NE(r.err.find("Clip saved"), std::string::npos) << r.err;
  const ProcessResult probe =
      RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration,start_time",
                  "-of", "default=noprint_wrappers=1:nokey=1", written[0]});
  const auto values = SplitLines(probe.out);
  ASSERT_EQ(values.size(), 2u) << probe.out << probe.err;
  EXPECT_NEAR(std::stod(values[0]), 0.0, 0.001);
  EXPECT_NEAR(std::stod(values[1]), 5.0, 1.05);  // the demo clips have a key frame a second

  // A position without PATH: the recording's folder is opened, so the clip goes on into the
  // next recording of the trip.
  r = Cli({"clip", "--at", Media("FILE0001.MP4") + "@8.5", "--before", "1", "--after", "4", "--out",
           out.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("joined from 2 recordings"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("key frame 0.5 s before"), std::string::npos) << r.err;
  EXPECT_EQ(FolderEntries(out.path()).size(), 6u);
}

}  // namespace
