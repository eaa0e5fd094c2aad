// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli on hostile input: FIFOs under recording names, an output that cannot be written,
// file names that look like options, impossible coordinates and names in other encodings.
// Every run must end (the test runner's timeout is the guard) with the status it deserves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "core/recording/timeutil.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The working directory for the life of the object, so a file can be named "-x.MP4" alone.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) : m_old(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(m_old); }

 private:
  fs::path m_old;
};

class HostileCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteRecording(card / "DCIM/FILE0001.MP4", t0);
    fs::create_directories(out);
  }
  static ProcessResult Cli(std::vector<std::string> args, const std::string& stdoutPath = "") {
    args.insert(args.begin(), CliPath());
    return RunProcess(args, stdoutPath);
  }

  ScopedTimeZone zone{"UTC0"};
  TempDir card;
  TempDir outDir;
  const std::string out = outDir.path();
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

}  // namespace

TEST_F(HostileCliTest, FifosNeverHangACommand) {
  const std::string fifo = card / "DCIM/FILE0099.MP4";
  const std::string link = card / "DCIM/FILE0098.MP4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("FILE0099.MP4", link);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errHas;
  };
  const Case cases[] = {
      {{"info", fifo}, 2, fifo + ": not a regular file"},
      {{"info", link}, 2, link + ": not a regular file"},
      {{"track", fifo}, 2, fifo + ": not a regular file"},
      {{"kml", fifo, "--out", out}, 2, fifo + ": not a readable recording"},
      {{"export", "--format", "gpx", "--out", out, fifo}, 2, fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProcessResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
  // The scan lists the real recording and passes over the FIFO and the link to it.
  const ProcessResult scan = Cli({"scan", "--json", card.path()});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_NE(scan.out.find("FILE0001.MP4"), std::string::npos);
  EXPECT_EQ(scan.out.find("FILE0099"), std::string::npos);
  EXPECT_EQ(scan.out.find("FILE0098"), std::string::npos);
}

TEST_F(HostileCliTest, OutputThatCannotBeWrittenIsAFailure) {
  const std::string recording = card / "DCIM/FILE0001.MP4";
  const std::vector<std::vector<std::string>> cases = {
      {"scan", card.path()},
      {"scan", "--json", card.path()},
      {"info", recording},
      {"info", "--json", recording},
      {"track", recording},
      {"track", "--csv", recording},
      {"kml", recording, "--out", out},
      {"--help"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const ProcessResult r = Cli(args, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("tarvik-cli: cannot write the output"), std::string::npos) << r.err;
    // The same command into a working output succeeds.
    EXPECT_EQ(Cli(args).status, 0);
  }
}

TEST_F(HostileCliTest, DoubleDashEndsTheOptions) {
  WriteRecording(card / "-x.MP4", t0 + 100);
  WriteRecording(card / "--json", t0 + 200);
  WriteRecording(card / "--out.MOV", t0 + 300);
  fs::create_directories(card / "-dir");
  WriteRecording(card / "-dir/FILE0002.MP4", t0 + 400);
  const ScopedCwd cwd(card.path());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outHas;  // empty: standard error names the option instead
  };
  const Case cases[] = {
      {{"info", "--", "-x.MP4"}, 0, "-x.MP4\n"},
      {{"info", "-x.MP4"}, 2, ""},
      {{"info", "--json", "--", "--json", "--"}, 1, "{\"path\":\"--json\",\"result\":0"},
      {{"track", "--csv", "--", "--json"}, 0, "index,time_ms,latitude"},
      {{"scan", "--", "-dir"}, 0, "FILE0002.MP4"},
      {{"kml", "--out", out, "--", "--out.MOV"}, 0, out + "/--out_2014_02_01_04-05-00.KML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const ProcessResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.outHas.empty())
      EXPECT_NE(r.err.find("unknown option"), std::string::npos) << r.err;
    else
      EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
  }
}

TEST_F(HostileCliTest, ImpossibleCoordinatesLeaveTheFieldsEmpty) {
  RecordingSpec recipe;
  for (int i = 0; i < 5; ++i)
    recipe.fixes.push_back(MakeFix(25.0 + i * 0.001, 121.0, 5, 40, 90, true));
  recipe.fixes[1].dblLatitude = std::nan("");
  recipe.fixes[2].dblLongitude = -HUGE_VAL;
  recipe.fixes[3].dblLatitude = -1e300;
  const std::string path = card / "FILE0007.MP4";
  WriteRecording(path, t0, 5000, recipe);

  const ProcessResult csv = Cli({"track", "--csv", path});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto lines = SplitLines(csv.out);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[1], "0,0,25.000000,121.000000,5,40,90,1");
  EXPECT_EQ(lines[2], "1,1000,,,5,40,90,1");
  EXPECT_EQ(lines[3], "2,2000,,,5,40,90,1");
  EXPECT_EQ(lines[4], "3,3000,,,5,40,90,1");
  EXPECT_EQ(lines[5], "4,4000,25.004000,121.000000,5,40,90,1");

  const ProcessResult json = Cli({"track", "--json", path});
  ASSERT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("{\"index\":1,\"timeMs\":1000,\"lat\":null,\"lon\":null"),
            std::string::npos);
  for (const char* bad : {"nan", "inf", "e+"}) {
    EXPECT_EQ(csv.out.find(bad), std::string::npos) << bad;
    EXPECT_EQ(json.out.find(bad), std::string::npos) << bad;
  }

  ASSERT_EQ(Cli({"kml", path, "--out", out}).status, 0);
  const std::string kml = ReadFileText(out + "/FILE0007_2014_02_01_04-00-00.KML");
  EXPECT_NE(kml.find("<coordinates>\n121.000000,25.000000,5\n121.000000,25.004000,5\n\n"),
            std::string::npos)
      << kml;
}

TEST_F(HostileCliTest, ScanJsonFindsANameInAnotherEncodingAgain) {
  const std::string latin1 = card /
                             "Fahrt-M\xFC"
                             "nchen";  // "ü" in Latin-1
  WriteRecording(latin1 + "/FILE0005.MP4", t0 + 1000);
  const ProcessResult r = Cli({"scan", "--json", card.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t at = r.out.find("\"pathHex\":\"");
  ASSERT_NE(at, std::string::npos) << r.out;
  const size_t start = at + 11;
  const std::string path = FromHex(r.out.substr(start, r.out.find('"', start) - start));
  EXPECT_EQ(path, latin1 + "/FILE0005.MP4");
  EXPECT_TRUE(fs::exists(path));
  // A name in UTF-8 needs no second form.
  EXPECT_EQ(r.out.find("\"pathHex\""), r.out.rfind("\"pathHex\""));
  EXPECT_NE(r.out.find("\"path\":\"" + card.path() + "/DCIM/FILE0001.MP4\",\"start\""),
            std::string::npos);
}

namespace {

// True when text holds a byte a terminal takes as a command: C0 controls other than the line
// feeds that end lines, DEL, and U+0080..U+009F.
bool HasTerminalControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
    if (c == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
      return true;
  }
  return false;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A card whose file names carry terminal commands: the title, colours, a line break, a C1
// control sequence introducer, a bell. Every human-readable output shows them escaped, one
// line per row; JSON keeps escaping them; exported files carry none.
TEST_F(HostileCliTest, ControlCharactersInNamesNeverReachTheTerminal) {
  const std::string evil =
      "FILE0002\x1b]0;owned\x07"
      "A\x1b[31mB\nC\xc2\x9b"
      "2J\x7f";
  const std::string dir = card / ("DCIM/\x1b[5m"
                                  "dir");
  WriteRecording(dir + "/" + evil + ".MP4", t0 + 100);
  const std::string recording = dir + "/" + evil + ".MP4";
  const std::string missing = card / "DCIM/gone\x1b[2J.MP4";
  const std::string shown = "FILE0002\\e]0;owned\\aA\\e[31mB\\nC\\302\\2332J\\177";
  struct Case {
    std::vector<std::string> args;
    std::string outHas;
    std::string errHas;
  };
  const Case cases[] = {
      {{"scan", card.path()}, shown + ".MP4", ""},
      {{"info", recording}, shown + ".MP4", ""},
      {{"info", missing}, "", "gone\\e[2J.MP4"},
      {{"track", recording}, shown + ".MP4\nGPS:", ""},
      {{"track", missing}, "", "gone\\e[2J.MP4"},
      {{"kml", recording, "--out", out}, "_2014_02_01_04-01-40.KML", ""},
      {{"kml", missing, "--out", out}, "", "gone\\e[2J.MP4"},
      {{"export", "--format", "gpx", "--out", out, card.path()}, "_2014_02_01_04-01-40.GPX", ""},
      {{"export", "--format", "csv", "--trip", "--out", out, dir}, "_TRIP.CSV", ""},
      {{"export", "--format", "kml", "--out", out + "/\x1b[1mnot-there", card.path()},
       "",
       "\\e[1mnot-there"},
      {{"scan", "--json", card.path()}, "\\u001b]0;owned\\u0007A", ""},
      {{"events", card.path()}, " in ", ""},
      {{"events", missing}, "", "gone\\e[2J.MP4"},
      {{"clip", "--at", "FILE9\x1b[2J.MP4@1", "--out", out, card.path()}, "", "FILE9\\e[2J.MP4"},
      {{"clip", "--at", evil + ".MP4@1", "--out", out + "/\x1b[1mnot-there", card.path()},
       "",
       "\\e[1mnot-there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
    const ProcessResult r = Cli(c.args);
    EXPECT_FALSE(HasTerminalControl(r.out)) << r.out;
    EXPECT_FALSE(HasTerminalControl(r.err)) << r.err;
    if (!c.outHas.empty()) EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    if (!c.errHas.empty()) EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
  for (const std::string& name : NamesIn(out))
    EXPECT_FALSE(HasTerminalControl(name) || name.find('\n') != std::string::npos) << name;
}

// Names at the file system's limit: the export names are cut to fit (time suffix and extension
// kept, still one file per recording), for every format, per recording and per trip.
TEST_F(HostileCliTest, LongRecordingNamesAreExportedUnderShortenedNames) {
  // Two names that differ only where a cut falls, at the same time, and one in UTF-8.
  const std::string longPart(239, 'n');
  std::string utf8;
  while (utf8.size() + 2 <= 243) utf8 += "\xc3\xa9";  // é, cut only between characters
  const std::vector<std::string> stems = {"FILE0001" + longPart + "aaaa",
                                          "FILE0001" + longPart + "bbbb", "FILE0003" + utf8};
  fs::remove(card / "DCIM/FILE0001.MP4");
  WriteRecording(card / ("DCIM/" + stems[0] + ".MP4"), t0);
  WriteRecording(card / ("DCIM/" + stems[1] + ".MP4"), t0);
  WriteRecording(card / ("DCIM/" + stems[2] + ".MP4"), t0 + 600);
  struct Case {
    const char* format;
    bool trip;
  };
  for (const Case c : {Case{"gpx", false}, Case{"csv", false}, Case{"kml", false},
                       Case{"gpx", true}, Case{"kml", true}}) {
    SCOPED_TRACE(std::string(c.format) + (c.trip ? " --trip" : ""));
    TempDir into;
    std::vector<std::string> args = {"export", "--format", c.format};
    if (c.trip) args.push_back("--trip");
    args.insert(args.end(), {"--out", into.path(), card.path()});
    const ProcessResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = NamesIn(into.path());
    EXPECT_EQ(names.size(), SplitLines(r.out).size());  // no file replaced another
    EXPECT_GE(names.size(), c.trip ? 2u : 3u);
    std::string ext = std::string(".") + c.format;
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    for (const std::string& name : names) {
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_EQ(name.substr(name.size() - ext.size()), ext) << name;
      EXPECT_NE(name.find(c.trip ? "-00_TRIP." : "-00."), std::string::npos) << name;
      EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
    }
  }
  // The command that writes one KML file per recording, as the window's Save KML names it.
  TempDir into;
  const ProcessResult r = Cli({"kml", card / ("DCIM/" + stems[0] + ".MP4"),
                               card / ("DCIM/" + stems[1] + ".MP4"), "--out", into.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(NamesIn(into.path()).size(), 2u);
}
