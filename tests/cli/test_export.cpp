// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli export on the demo card and on written recordings: every file read back by other
// programs (a GPX converter as a peer, xmllint, Python's csv module), times that match the
// recordings' start times, and the exit status and messages of failing runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "core/commonutil.h"
#include "core/library/trackexport.h"
#include "core/recording/timeutil.h"
#include "democard.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

// The zone the tests and the programs they start run in: the camera's packed layout holds
// local time, so a zone with summer time away from UTC is what can show a wrong conversion.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

ProcessResult Cli(std::vector<std::string> args) {
  args.insert(args.begin(), CliPath());
  return RunProcess(args);
}

std::string UtcText(int64_t utc, const char* format) {
  const time_t t = static_cast<time_t>(utc);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &tm));
}

// What a trip's track must hold, worked out from the library apart from the writers: its
// valid fixes on Earth, each timed by its recording's start time plus its offset into it.
struct ExpectedPoint {
  std::string latitude, longitude;
  std::string time;  // the whole second, "2026/06/12,08:30:02"
  int ms;            // within that second when the recording holds several fixes a second, or -1
};

std::string Milliseconds(int ms) {
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", ms);
  return fraction;
}

// As the peer writes a time: the milliseconds unless they are .000.
std::string PeerTime(const ExpectedPoint& point) {
  return point.time + (point.ms > 0 ? Milliseconds(point.ms) : "");
}

// As the CSV holds it: 2026-06-12T08:30:02Z, or 2026-06-12T08:30:02.000Z at several a second.
std::string IsoTime(const ExpectedPoint& point) {
  std::string t = point.time;
  std::replace(t.begin(), t.end(), '/', '-');
  t[10] = 'T';
  return t + (point.ms >= 0 ? Milliseconds(point.ms) : "") + "Z";
}
std::vector<ExpectedPoint> ExpectedPoints(const CVideoMountMgr& library, int first, int count) {
  std::vector<ExpectedPoint> points;
  for (int i = first; i < first + count; ++i) {
    std::vector<TelemetryFix> fixes;
    std::string error;
    EXPECT_EQ(library.ReadGpsFixes(i, fixes, error), 1) << error;
    const VideoFileInfo& info = library.GetFiles()[i].info;
    const int rate = info.abyGpsParam[0] ? info.abyGpsParam[0] : 1;
    for (size_t k = 0; k < fixes.size(); ++k) {
      const double latitude = fixes[k].latitude;
      const double longitude = fixes[k].longitude;
      if (!fixes[k].valid || !std::isfinite(latitude) || !std::isfinite(longitude)) continue;
      char lat[32], lon[32];
      std::snprintf(lat, sizeof lat, "%.6f", latitude);
      std::snprintf(lon, sizeof lon, "%.6f", longitude);
      // Several fixes a second: the k-th of its second is k / rate seconds into it (the demo
      // card's recordings start on whole seconds).
      points.push_back({lat, lon,
                        UtcText(info.tmBegin + static_cast<int64_t>(k) / rate, "%Y/%m/%d,%H:%M:%S"),
                        rate > 1 ? static_cast<int>(k % rate) * 1000 / rate : -1});
    }
  }
  return points;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

class ExportDemoCard : public DemoCardSuite {
 protected:
  void SetUp() override {
    library.Init(nullptr, nullptr, nullptr);
    ASSERT_EQ(library.Open(card(), ""), 1);
    ASSERT_EQ(library.GetGroups().size(), 3u);
  }
  ScopedTimeZone zone{kZone};  // inherited by every program the test starts
  CVideoMountMgr library;
  TempDir out;
};

TEST_F(ExportDemoCard, TripsAsGpxReadByAPeerWithTheCameraTimes) {
  const ProcessResult r = Cli({"export", "--format", "gpx", "--trip", "--out", out.path(), card()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto written = SplitLines(r.out);
  ASSERT_EQ(written.size(), 3u);
  for (int g = 0; g < 3; ++g) {
    const CGroupListNode& trip = library.GetGroups()[g];
    EXPECT_EQ(written[g], out / TripExportFileName(library, g, TrackFormat::Gpx));
    const ProcessResult lint = RunProcess({"/usr/bin/xmllint", "--noout", written[g]});
    EXPECT_EQ(lint.status, 0) << lint.err;

    const ProcessResult peer = RunProcess({"/usr/bin/gpsbabel", "-t", "-i", "gpx", "-f", written[g],
                                           "-o", "unicsv,utc=0", "-F", "-"});
    ASSERT_EQ(peer.status, 0) << peer.err;
    auto lines = SplitLines(peer.out);
    for (std::string& line : lines)
      if (!line.empty() && line.back() == '\r') line.pop_back();  // the peer writes CRLF
    ASSERT_GE(lines.size(), 2u) << peer.out;
    EXPECT_EQ(lines[0], "No,Latitude,Longitude,Altitude,Date,Time");
    const auto expected = ExpectedPoints(library, trip.iFirstFile, trip.nFiles);
    ASSERT_EQ(lines.size() - 1, expected.size()) << "trip " << g;
    // Every point, with times that rise from one point to the next (the third trip holds ten
    // fixes a second).
    std::string previous;
    for (size_t i = 1; i < lines.size(); ++i) {
      const ExpectedPoint& point = expected[i - 1];
      const auto f = Fields(lines[i]);
      ASSERT_EQ(f.size(), 6u) << lines[i];
      EXPECT_EQ(f[1], point.latitude) << "trip " << g << " point " << i;
      EXPECT_EQ(f[2], point.longitude) << "trip " << g << " point " << i;
      EXPECT_EQ(f[4] + "," + f[5], PeerTime(point)) << "trip " << g << " point " << i;
      std::string time = f[4] + "," + f[5] + (f[5].size() == 8 ? ".000" : "");
      EXPECT_LT(previous, time) << "trip " << g << " point " << i;
      previous = time;
    }
  }
}

TEST_F(ExportDemoCard, TripsAsCsvReadBackByPythonsCsvModule) {
  const ProcessResult r = Cli({"export", "--format=csv", "--trip", "--out=" + out.path(), card()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto written = SplitLines(r.out);
  ASSERT_EQ(written.size(), 3u);
  // Per file: the header, the number of rows and of valid rows, and the first and last valid
  // row, as the csv module reads them.
  const char* script =
      "import csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    rows = list(csv.reader(f))\n"
      "valid = [r for r in rows[1:] if r[8] == '1']\n"
      "print('|'.join(rows[0]))\n"
      "print(len(rows) - 1, len(valid), len({len(r) for r in rows}))\n"
      "print('|'.join(valid[0]))\n"
      "print('|'.join(valid[-1]))\n";
  for (int g = 0; g < 3; ++g) {
    const CGroupListNode& trip = library.GetGroups()[g];
    const ProcessResult py = RunProcess({"/usr/bin/python3", "-c", script, written[g]});
    ASSERT_EQ(py.status, 0) << py.err;
    const auto lines = SplitLines(py.out);
    ASSERT_EQ(lines.size(), 4u) << py.out;
    EXPECT_EQ(lines[0],
              "recording|index|utc_time|latitude|longitude|altitude_m|speed_kmh|heading_deg|valid");
    size_t fixes = 0;
    for (int i = trip.iFirstFile; i < trip.iFirstFile + trip.nFiles; ++i) {
      std::vector<TelemetryFix> read;
      std::string error;
      library.ReadGpsFixes(i, read, error);
      fixes += read.size();
    }
    const auto expected = ExpectedPoints(library, trip.iFirstFile, trip.nFiles);
    EXPECT_EQ(lines[1], std::to_string(fixes) + " " + std::to_string(expected.size()) + " 1");
    const std::string firstName = library.GetFiles()[trip.iFirstFile].strFileName;
    EXPECT_EQ(lines[2].substr(0, firstName.size() + 1), firstName + "|") << lines[2];
    EXPECT_NE(lines[2].find("|" + IsoTime(expected.front()) + "|" + expected.front().latitude +
                            "|" + expected.front().longitude + "|"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find("|" + IsoTime(expected.back()) + "|" + expected.back().latitude + "|" +
                            expected.back().longitude + "|"),
              std::string::npos)
        << lines[3];
  }
}

TEST_F(ExportDemoCard, OneFilePerRecordingInEveryFormat) {
  const std::string media = card() + "/DCIM/100MEDIA/";
  for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Csv, TrackFormat::Kml}) {
    TempDir dir;
    const std::string name = format == TrackFormat::Gpx   ? "gpx"
                             : format == TrackFormat::Csv ? "csv"
                                                          : "KML";
    const ProcessResult r = Cli({"export", "--format", name, "--out", dir.path(), card()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    for (int i = 0; i < library.GetFileCount(); ++i)
      expected.push_back(dir / RecordingExportFileName(library, i, format));
    EXPECT_EQ(SplitLines(r.out), expected) << name;
    for (const std::string& file : expected) {
      if (format == TrackFormat::Csv) continue;
      const ProcessResult lint = RunProcess({"/usr/bin/xmllint", "--noout", file});
      EXPECT_EQ(lint.status, 0) << lint.err;
    }
    if (format == TrackFormat::Kml) {
      // Recordings given one by one (no card folder above them) come out as the same bytes as
      // the player's own KML export writes for them.
      TempDir fromExport, fromKml;
      std::vector<std::string> files;
      for (int i = 0; i < library.GetFileCount(); ++i) files.push_back(library.GetFilePath(i));
      std::vector<std::string> exportArgs = {"export", "--format", "kml", "--out",
                                             fromExport.path()};
      std::vector<std::string> kmlArgs = {"kml", "--out", fromKml.path()};
      exportArgs.insert(exportArgs.end(), files.begin(), files.end());
      kmlArgs.insert(kmlArgs.end(), files.begin(), files.end());
      const ProcessResult exported = Cli(exportArgs);
      const ProcessResult saved = Cli(kmlArgs);
      ASSERT_EQ(exported.status, 0) << exported.err;
      ASSERT_EQ(saved.status, 0) << saved.err;
      const auto a = SplitLines(exported.out);
      const auto b = SplitLines(saved.out);
      ASSERT_EQ(a.size(), files.size());
      ASSERT_EQ(b.size(), files.size());
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(fs::path(a[i]).filename(), fs::path(b[i]).filename());
        EXPECT_EQ(ReadFileText(a[i]), ReadFileText(b[i])) << b[i];
      }
    }
  }
  // A single recording given by its path; given twice, the second copy does not replace the
  // first.
  const ProcessResult r = Cli({"export", "--format", "gpx", "--out", out.path(),
                               media + "MOVI0006.AVI", media + "MOVI0006.AVI"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out),
            (std::vector<std::string>{out / "MOVI0006_2026_06_12_09-00-10.GPX",
                                      out / "MOVI0006_2026_06_12_09-00-10-2.GPX"}));
  EXPECT_EQ(ReadFileText(out / "MOVI0006_2026_06_12_09-00-10.GPX"),
            ReadFileText(out / "MOVI0006_2026_06_12_09-00-10-2.GPX"));
}

class ExportCli : public ::testing::Test {
 protected:
  ScopedTimeZone zone{kZone};
  TempDir card;
  TempDir out;
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

TEST_F(ExportCli, BadRequestsChangeNothingAndFailuresAreNamed) {
  const std::string good = card / "FILE0001.MP4";
  WriteRecording(good, t0);
  WriteBytes(card / "INFO.TXT", Bytes{'x'});
  const std::string missing = card / "FILE0009.MP4";
  const std::string notFolder = card / "INFO.TXT";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errorMentions;
  };
  const std::vector<Case> cases = {
      {{"--out", out.path(), good}, 2, "--format"},
      {{"--format", "kmz", "--out", out.path(), good}, 2, "--format"},
      {{"--format", "gpx", good}, 2, "--out"},
      {{"--format", "gpx", "--out", out.path()}, 2, "--out"},
      {{"--format", "gpx", "--out"}, 2, "--out"},
      {{"--format", "gpx", "--out", notFolder, good}, 2, notFolder},
      {{"--format", "gpx", "--out", card / "nowhere", good}, 2, card / "nowhere"},
      {{"--format", "gpx", "--round", "--out", out.path(), good}, 2, "--round"},
      {{"--format", "gpx", "--out", out.path(), missing, notFolder}, 2, missing},
      {{"--format", "gpx", "--out", out.path(), out.path()}, 2, "no recordings"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = Cli(args);
    EXPECT_EQ(r.status, c.status) << args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errorMentions), std::string::npos) << r.err;
    EXPECT_TRUE(FolderEntries(out.path()).empty());
  }

  // Some inputs fail: the good one is still written, the others are named, status 1.
  const ProcessResult r =
      Cli({"export", "--format", "csv", "--out", out.path(), missing, good, notFolder});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(SplitLines(r.out), std::vector<std::string>{out / "FILE0001_2014_02_01_04-00-00.CSV"});
  const auto errors = SplitLines(r.err);
  ASSERT_EQ(errors.size(), 2u) << r.err;
  EXPECT_NE(errors[0].find(missing), std::string::npos);
  EXPECT_NE(errors[1].find(notFolder), std::string::npos);
}

TEST_F(ExportCli, LongRunsReportProgressOnStandardError) {
  for (int i = 0; i < 50; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "DCIM/FILE%04d.MP4", i);
    WriteRecording(card / name, t0 + 60 * i);
  }
  const ProcessResult r =
      Cli({"export", "--format", "gpx", "--trip", "--out", out.path(), card.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out),
            std::vector<std::string>{out / "FILE0000_2014_02_01_04-00-00_TRIP.GPX"});
  std::vector<std::string> progress;
  for (int tenth = 1; tenth <= 10; ++tenth)
    progress.push_back("tarvik-cli export: " + card.path() + ": " + std::to_string(tenth * 5) +
                       "/50 recordings");
  EXPECT_EQ(SplitLines(r.err), progress);
}

}  // namespace
