// SPDX-License-Identifier: GPL-3.0-or-later
// GPX and CSV track writers and the export of recordings and trips: the layout of a point,
// fix times read as the readers read the start time, locale-proof numbers, documents that stay
// well-formed whatever the names, and exports that never leave a partial file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/library/gpxwriter.h"
#include "core/library/trackcsv.h"
#include "core/library/trackexport.h"
#include "core/library/trackformat.h"
#include "core/recording/camerafix.h"
#include "core/recording/timeutil.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCet = "CET-1CEST,M3.5.0,M10.5.0/3";

std::string WriteAll(CTrackWriter& writer, const std::vector<TrackRecording>& recordings,
                     const std::string& title = "Drive") {
  std::string out;
  writer.Begin(out, title);
  for (const TrackRecording& r : recordings) writer.AddRecording(out, r);
  writer.End(out);
  return out;
}

std::string GpxOf(const std::vector<TrackRecording>& recordings,
                  const std::string& title = "Drive") {
  CGpxWriter writer;
  return WriteAll(writer, recordings, title);
}

std::string CsvOf(const std::vector<TrackRecording>& recordings) {
  CTrackCsv writer;
  return WriteAll(writer, recordings);
}

// xmllint's complaints about the document; empty when it is well-formed.
std::string XmlProblems(const std::string& document) {
  TempDir dir;
  WriteBytes(dir / "doc.xml", Bytes().Text(document));
  const ProcessResult r = RunProcess({"/usr/bin/xmllint", "--noout", dir / "doc.xml"});
  return r.status == 0 ? std::string() : "xmllint: " + r.err;
}

const char kGpxHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"TarvikPlayer\"\n"
    "     xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
    "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\n"
    "  <metadata>\n"
    "    <name>";

std::string GpxDocument(const std::string& title, const std::string& segments) {
  return kGpxHead + title + "</name>\n  </metadata>\n  <trk>\n    <name>" + title + "</name>\n" +
         segments + "  </trk>\n</gpx>\n";
}

GpsInfo Dated(GpsInfo fix, FixTime t, bool trackLayout) {
  if (trackLayout)
    SetTrackTime(fix, t);
  else
    SetGps0Time(fix, t);
  return fix;
}

// One fix as the GPX point line and the CSV row it becomes; an empty point line means the fix
// is no point of the track.
struct PointCase {
  const char* what;
  GpsInfo fix;
  bool utcTimes;
  std::string trkpt;
  std::string csvRow;
};

TEST(TrackWriters, EachFixBecomesItsPointAndRow) {
  ScopedTimeZone zone(kCet);
  const GpsInfo base = MakeFix(47.5, 8.25, 410, 36, 90, true);
  GpsInfo invalid = base;
  invalid.byValid = 2;  // only bit 0 counts
  GpsInfo offEarth = base;
  offEarth.dblLatitude = 20000.0;
  GpsInfo notANumber = base;
  notANumber.dblLongitude = std::numeric_limits<double>::quiet_NaN();
  GpsInfo badHeading = base;
  badHeading.byDirection = 200;  // 400 degrees
  GpsInfo month13 = Dated(base, {2026, 13, 1, 10, 0, 0}, false);
  GpsInfo trackMonth = Dated(base, {2026, 1, 12, 10, 30, 5}, true);
  trackMonth.byMonth = 12;  // 0-based month 12 does not exist

  const std::string ext =
      "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>10.00</gpxtpx:speed>"
      "<gpxtpx:course>90</gpxtpx:course></gpxtpx:TrackPointExtension></extensions></trkpt>\n";
  const std::string at = "      <trkpt lat=\"47.500000\" lon=\"8.250000\"><ele>410</ele>";
  const std::vector<PointCase> cases = {
      {"camera local time in summer (UTC+2)", Dated(base, {2026, 6, 12, 10, 30, 5}, false), false,
       at + "<time>2026-06-12T08:30:05Z</time>" + ext,
       "R.MP4,0,2026-06-12T08:30:05Z,47.500000,8.250000,410,36,90,1"},
      {"camera local time in winter (UTC+1)", Dated(base, {2026, 1, 12, 10, 30, 5}, false), false,
       at + "<time>2026-01-12T09:30:05Z</time>" + ext,
       "R.MP4,0,2026-01-12T09:30:05Z,47.500000,8.250000,410,36,90,1"},
      {"track layout holds UTC already", Dated(base, {2026, 6, 12, 10, 30, 5}, true), true,
       at + "<time>2026-06-12T10:30:05Z</time>" + ext,
       "R.MP4,0,2026-06-12T10:30:05Z,47.500000,8.250000,410,36,90,1"},
      {"track layout year below 1971 counts from 1970", Dated(base, {1960, 6, 12, 10, 30, 5}, true),
       true, at + "<time>2030-06-12T10:30:05Z</time>" + ext,
       "R.MP4,0,2030-06-12T10:30:05Z,47.500000,8.250000,410,36,90,1"},
      {"31 February rolls into March as the readers roll it",
       Dated(base, {2026, 2, 31, 12, 0, 0}, false), false,
       at + "<time>2026-03-03T11:00:00Z</time>" + ext,
       "R.MP4,0,2026-03-03T11:00:00Z,47.500000,8.250000,410,36,90,1"},
      {"undated fix: no time rather than a made-up one", base, false, at + ext,
       "R.MP4,0,,47.500000,8.250000,410,36,90,1"},
      {"month 13: no time", month13, false, at + ext, "R.MP4,0,,47.500000,8.250000,410,36,90,1"},
      {"track month 12 (0-based): no time", trackMonth, true, at + ext,
       "R.MP4,0,,47.500000,8.250000,410,36,90,1"},
      {"fix without the valid bit", invalid, false, "", "R.MP4,0,,,,410,36,90,0"},
      {"latitude 200 degrees", offEarth, false, "", "R.MP4,0,,,,410,36,90,0"},
      {"longitude not a number", notANumber, false, "", "R.MP4,0,,,,410,36,90,0"},
      {"heading of 400 degrees has no course", badHeading, false,
       at + "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>10.00</gpxtpx:speed>"
            "</gpxtpx:TrackPointExtension></extensions></trkpt>\n",
       "R.MP4,0,,47.500000,8.250000,410,36,400,1"},
      {"south-west, below sea level, standing still", MakeFix(-33.25, -70.5, -12, 0, 0, true),
       false,
       "      <trkpt lat=\"-33.250000\" lon=\"-70.500000\"><ele>-12</ele><extensions>"
       "<gpxtpx:TrackPointExtension><gpxtpx:speed>0.00</gpxtpx:speed><gpxtpx:course>0"
       "</gpxtpx:course></gpxtpx:TrackPointExtension></extensions></trkpt>\n",
       "R.MP4,0,,-33.250000,-70.500000,-12,0,0,1"},
  };
  for (const PointCase& c : cases) {
    const TrackRecording recording{"R.MP4", DecodeCameraFixes({c.fix}, c.utcTimes, 1)};
    EXPECT_EQ(GpxOf({recording}),
              GpxDocument("Drive", "    <trkseg>\n" + c.trkpt + "    </trkseg>\n"))
        << c.what;
    EXPECT_EQ(CsvOf({recording}),
              "recording,index,utc_time,latitude,longitude,altitude_m,speed_kmh,heading_deg,"
              "valid\r\n" +
                  c.csvRow + "\r\n")
        << c.what;
  }
}

// Above one fix a second the camera stamps several fixes with the same second; each gets its
// place within that second, so that tools reading speed or order from the times see them rise.
TEST(TrackWriters, FixesWithinOneSecondCarryTheirMilliseconds) {
  const GpsInfo base = MakeFix(47.5, 8.25, 410, 36, 90, true);
  // seconds[i]: the stored second of fix i (minute 10:00, UTC track layout); -1: undated.
  auto fixesAt = [&](std::vector<int> seconds) {
    std::vector<GpsInfo> fixes;
    for (int second : seconds) {
      fixes.push_back(second < 0 ? base : Dated(base, {2026, 6, 12, 10, 0, second}, true));
    }
    return fixes;
  };
  struct Case {
    const char* what;
    std::vector<int> seconds;
    unsigned rate;
    std::vector<std::string> times;  // "" for a fix without time
  };
  const Case cases[] = {
      {"one a second: whole seconds as before",
       {0, 1, 2},
       1,
       {"2026-06-12T10:00:00Z", "2026-06-12T10:00:01Z", "2026-06-12T10:00:02Z"}},
      {"five a second from a whole second",
       {0, 0, 0, 0, 0, 1, 1},
       5,
       {"2026-06-12T10:00:00.000Z", "2026-06-12T10:00:00.200Z", "2026-06-12T10:00:00.400Z",
        "2026-06-12T10:00:00.600Z", "2026-06-12T10:00:00.800Z", "2026-06-12T10:00:01.000Z",
        "2026-06-12T10:00:01.200Z"}},
      {"recording starting within a second: its first fixes close that second",
       {7, 7, 8},
       4,
       {"2026-06-12T10:00:07.500Z", "2026-06-12T10:00:07.750Z", "2026-06-12T10:00:08.000Z"}},
      {"three a second",
       {3, 3, 3},
       3,
       {"2026-06-12T10:00:03.000Z", "2026-06-12T10:00:03.333Z", "2026-06-12T10:00:03.666Z"}},
      {"more fixes in a second than the rate stay inside it",
       {0, 0, 0, 0, 0},
       2,
       {"2026-06-12T10:00:00.000Z", "2026-06-12T10:00:00.200Z", "2026-06-12T10:00:00.400Z",
        "2026-06-12T10:00:00.600Z", "2026-06-12T10:00:00.800Z"}},
      {"an undated fix has no time and ends the run",
       {5, -1, 5},
       10,
       {"2026-06-12T10:00:05.900Z", "", "2026-06-12T10:00:05.000Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TrackRecording recording{"R.MP4", DecodeCameraFixes(fixesAt(c.seconds), true, c.rate),
                                   c.rate};
    const std::string gpx = GpxOf({recording});
    const std::vector<std::string> csv = SplitLines(CsvOf({recording}));
    ASSERT_EQ(csv.size(), c.times.size() + 1);
    size_t from = 0;
    for (size_t i = 0; i < c.times.size(); ++i) {
      const std::string row = "R.MP4," + std::to_string(i) + "," + c.times[i] + ",47.500000,";
      EXPECT_EQ(csv[i + 1].rfind(row, 0), 0u) << csv[i + 1];
      const size_t point = gpx.find("<trkpt", from);
      ASSERT_NE(point, std::string::npos);
      from = gpx.find("</trkpt>", point);
      const std::string trkpt = gpx.substr(point, from - point);
      if (c.times[i].empty()) {
        EXPECT_EQ(trkpt.find("<time>"), std::string::npos) << trkpt;
      } else {
        EXPECT_NE(trkpt.find("<time>" + c.times[i] + "</time>"), std::string::npos) << trkpt;
      }
    }
    EXPECT_EQ(XmlProblems(gpx), "");
  }
}

TEST(TrackWriters, RecordingsWithoutPointsStillMakeAValidTrack) {
  GpsInfo invalid = MakeFix(47.5, 8.25, 410, 36, 90, false);
  const TrackRecording empty{"A.MP4", {}, false};
  const TrackRecording noValid{"B.MP4", DecodeCameraFixes({invalid, invalid}, false, 1)};
  CGpxWriter writer;
  const std::string gpx = WriteAll(writer, {empty, noValid});
  EXPECT_EQ(gpx,
            GpxDocument("Drive", "    <trkseg>\n    </trkseg>\n    <trkseg>\n    </trkseg>\n"));
  EXPECT_EQ(writer.GetPointCount(), 0u);
  EXPECT_EQ(XmlProblems(gpx), "");
  EXPECT_EQ(XmlProblems(GpxOf({})), "");

  // Every fix keeps its row and its index within its recording.
  EXPECT_EQ(CsvOf({empty, noValid}),
            "recording,index,utc_time,latitude,longitude,altitude_m,speed_kmh,heading_deg,valid\r\n"
            "B.MP4,0,,,,410,36,90,0\r\nB.MP4,1,,,,410,36,90,0\r\n");
}

TEST(TrackWriters, NamesCannotBreakTheDocuments) {
  const std::string title = "Trip <1> & \"2\" \xC3\xBC\xFF\x01 end";
  const std::string gpx = GpxOf({}, title);
  EXPECT_NE(
      gpx.find("<name>Trip &lt;1&gt; &amp; \"2\" \xC3\xBC\xEF\xBF\xBD\xEF\xBF\xBD end</name>"),
      std::string::npos)
      << gpx;
  EXPECT_EQ(XmlProblems(gpx), "");

  struct FieldCase {
    std::string text, field;
  };
  const std::vector<FieldCase> fields = {
      {"FILE0001.MP4", "FILE0001.MP4"},
      {"a,b.MP4", "\"a,b.MP4\""},
      {"say \"hi\".MP4", "\"say \"\"hi\"\".MP4\""},
      {"two\nlines.MP4", "\"two\nlines.MP4\""},
      {"caf\xC3\xA9\xFF.MP4", "caf\xC3\xA9\xEF\xBF\xBD.MP4"},
      // What a spreadsheet would run as a formula is neutralised.
      {"=HYPERLINK(\"x\").MP4", "\"'=HYPERLINK(\"\"x\"\").MP4\""},
      {"+1.MP4", "\"'+1.MP4\""},
      {"-1.MP4", "\"'-1.MP4\""},
      {"@SUM.MP4", "\"'@SUM.MP4\""},
      {"", ""},
  };
  for (const FieldCase& c : fields) EXPECT_EQ(CTrackCsv::Field(c.text), c.field) << c.text;
}

TEST(TrackWriters, NumbersIgnoreTheProcessLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is not installed";
  char localised[16];
  std::snprintf(localised, sizeof localised, "%.1f", 1.5);
  const TrackRecording recording{
      "R.MP4", DecodeCameraFixes({MakeFix(47.5, 8.25, 410, 50, 90, true)}, false, 1)};
  const std::string gpx = GpxOf({recording});
  const std::string csv = CsvOf({recording});
  std::setlocale(LC_ALL, "C");
  EXPECT_STREQ(localised, "1,5");  // the locale really was in force
  EXPECT_NE(gpx.find("lat=\"47.500000\" lon=\"8.250000\""), std::string::npos) << gpx;
  EXPECT_NE(gpx.find("<gpxtpx:speed>13.89</gpxtpx:speed>"), std::string::npos) << gpx;
  EXPECT_NE(csv.find(",47.500000,8.250000,"), std::string::npos) << csv;
}

// The readers set a recording's start time from its first dated fix: gps0 blocks hold the
// camera's local time (start = that time minus the fix's offset into the recording), the MP4
// GPS track holds UTC (start = that time). A fix's exported time must agree with that start
// time and with the real UTC, in zones east and west of UTC, with and without summer time.
TEST(TrackExport, FixTimesAgreeWithTheReadersStartTime) {
  struct Zone {
    const char* tz;
    int summerOffsetH, winterOffsetH;
  };
  const Zone zones[] = {
      {"UTC0", 0, 0}, {kCet, 2, 1}, {"EST5EDT,M3.2.0,M11.1.0", -4, -5}, {"CST-8", 8, 8}};
  struct Layout {
    const char* name;
    GpsLayout layout;
  };
  const Layout layouts[] = {{"FILE0001.MP4", GpsLayout::Gps0TopLevel},
                            {"FILE0002.MOV", GpsLayout::Gps0InMoov},
                            {"FILE0003.AVI", GpsLayout::Gps0TopLevel},
                            {"FILE0004.MP4", GpsLayout::GpsTrack}};
  const FixTime wallTimes[] = {{2026, 7, 1, 23, 59, 58}, {2026, 1, 1, 0, 0, 58}};
  constexpr int kRate = 2;
  constexpr int kFirstDated = 3;  // the receiver had no time for the first fixes

  for (const Zone& zone : zones) {
    ScopedTimeZone tz(zone.tz);
    for (const Layout& layout : layouts) {
      for (const FixTime& wall : wallTimes) {
        const bool track = layout.layout == GpsLayout::GpsTrack;
        const bool summer = wall.month == 7;
        // The camera writes the wall-clock time of its zone for gps0, UTC for the track.
        const int64_t wallSeconds =
            UtcSeconds(wall.year, wall.month, wall.day, wall.hour, wall.minute, wall.second);
        const int64_t trueUtc =
            track ? wallSeconds
                  : wallSeconds - 3600 * (summer ? zone.summerOffsetH : zone.winterOffsetH);
        RecordingSpec recipe;
        recipe.gpsRate = kRate;
        recipe.gpsLayout = layout.layout;
        for (int i = 0; i < 10; ++i) {
          GpsInfo fix = MakeFix(47.5, 8.25, 400, 30, 0, true);
          if (i >= kFirstDated) {
            // Stored as the camera stores it: the wall-clock fields of the fix's own second.
            const int64_t at = wallSeconds + (i - kFirstDated) / kRate;
            std::tm tm{};
            const time_t t = static_cast<time_t>(at);
            gmtime_r(&t, &tm);
            const FixTime ft{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                             tm.tm_hour,        tm.tm_min,     tm.tm_sec};
            fix = Dated(fix, ft, track);
          }
          recipe.fixes.push_back(fix);
        }
        TempDir dir;
        WriteRecording(dir / layout.name, 0, 5000, recipe);  // no IDIT: the fixes give the start
        CVideoMountMgr library;
        library.Init(nullptr, nullptr, nullptr);
        ASSERT_EQ(library.Open(dir.path(), layout.name), 1);
        ASSERT_EQ(library.GetFileCount(), 1);
        const _IMAGEFILES& file = library.GetFiles()[0];
        ASSERT_EQ(RecordingFixesCarryUtc(file), track) << layout.name;
        std::vector<TelemetryFix> fixes;
        std::string error;
        ASSERT_EQ(library.ReadGpsFixes(0, fixes, error), 1) << error;
        ASSERT_EQ(fixes.size(), 10u);

        const std::string where =
            std::string(zone.tz) + " " + layout.name + (summer ? " summer" : " winter");
        const int64_t startOffset = track ? 0 : kFirstDated / kRate;
        EXPECT_EQ(file.info.tmBegin, trueUtc - startOffset) << where;
        for (int i = 0; i < kFirstDated; ++i) EXPECT_FALSE(HasUtc(fixes[i]));
        for (int i = kFirstDated; i < 10; ++i) {
          ASSERT_TRUE(HasUtc(fixes[i])) << where << " fix " << i;
          const int64_t utc = fixes[i].utcMs / 1000;
          EXPECT_EQ(utc, trueUtc + (i - kFirstDated) / kRate) << where << " fix " << i;
        }
        // The writers convert a minute once and add the seconds; across the change of minute,
        // day and year here they must still give every fix its own time.
        const auto rows = SplitLines(CsvOf({{layout.name, fixes}}));
        ASSERT_EQ(rows.size(), 11u);
        for (int i = kFirstDated; i < 10; ++i) {
          std::string iso;
          AppendUtcIso8601(iso, trueUtc + (i - kFirstDated) / kRate);
          EXPECT_EQ(rows[1 + i].substr(0, rows[1 + i].find(",47.")),
                    std::string(layout.name) + "," + std::to_string(i) + "," + iso)
              << where;
        }
      }
    }
  }
}

class TripExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Trip 0: three recordings back to back, the middle one in the track layout; trip 1 alone.
    for (int k = 0; k < 3; ++k) {
      RecordingSpec recipe;
      recipe.gpsLayout = k == 1 ? GpsLayout::GpsTrack : GpsLayout::Gps0TopLevel;
      for (int i = 0; i < 60; ++i)
        recipe.fixes.push_back(
            MakeFix(47.0 + k + i * 1e-4, 8.0 + i * 1e-4, 400 + i, 50, 90, !(k == 0 && i < 2)));
      WriteRecording(card / ("DCIM/FILE000" + std::to_string(k + 1) + ".MP4"), t0 + 60 * k, 60000,
                     recipe);
    }
    WriteRecording(card / "DCIM/FILE0004.MOV", t0 + 3600);
    views.Attach(library);
    ASSERT_EQ(library.Open(card.path(), ""), 1);
    ASSERT_EQ(TripFileNames(library),
              (std::vector<std::vector<std::string>>{
                  {"FILE0001.MP4", "FILE0002.MP4", "FILE0003.MP4"}, {"FILE0004.MOV"}}));
  }

  std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedTimeZone zone{kCet};
  TempDir card;
  TempDir out;
  FakeViews views;
  CVideoMountMgr library;
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

TEST_F(TripExportTest, TripIsOneTrackInLibraryOrderAndLeavesTheCurrentRecordingAlone) {
  library.SelectFile(3);
  ASSERT_EQ(library.LoadFileData(3), 1);
  const std::vector<TelemetryFix> current = library.GetGpsInfo();
  views.map.Reset();
  views.chart.calls.clear();

  std::vector<std::pair<int, int>> steps;
  const std::string gpxPath = out / TripExportFileName(library, 0, TrackFormat::Gpx);
  EXPECT_EQ(gpxPath, out / "FILE0001_2014_02_01_04-00-00_TRIP.GPX");
  const TrackExportResult gpx =
      ExportTrip(library, 0, TrackFormat::Gpx, gpxPath,
                 [&](int done, int total) { steps.emplace_back(done, total); });
  ASSERT_TRUE(gpx.ok) << gpx.error;
  EXPECT_EQ(gpx.recordings, 3);
  EXPECT_EQ(gpx.points, 178u);
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

  // Nothing of the current recording changed, and no view was driven.
  EXPECT_EQ(library.GetCurrentFile(), 3);
  ASSERT_EQ(library.GetGpsInfo().size(), current.size());
  EXPECT_TRUE(std::equal(current.begin(), current.end(), library.GetGpsInfo().begin(),
                         [](const TelemetryFix& x, const TelemetryFix& y) {
                           return std::memcmp(&x, &y, offsetof(TelemetryFix, valid)) == 0 &&
                                  x.valid == y.valid;
                         }));
  EXPECT_EQ(views.map.Calls(), 0u);
  EXPECT_TRUE(views.chart.calls.empty());

  const std::string text = ReadFileText(gpxPath);
  EXPECT_EQ(XmlProblems(text), "");
  EXPECT_NE(text.find("<name>FILE0001.MP4 - FILE0003.MP4</name>"), std::string::npos);
  // One segment per recording, in order: the first starts after its two invalid fixes.
  size_t segments = 0;
  for (size_t at = text.find("<trkseg>"); at != std::string::npos;
       at = text.find("<trkseg>", at + 1))
    ++segments;
  EXPECT_EQ(segments, 3u);
  EXPECT_NE(text.find("<trkseg>\n      <trkpt lat=\"47.000200\" lon=\"8.000200\"><ele>402</ele>"),
            std::string::npos);
  EXPECT_LT(text.find("lat=\"48.000000\""), text.find("lat=\"49.000000\""));

  const std::string csvPath = out / "trip.csv";
  const TrackExportResult csv = ExportTrip(library, 0, TrackFormat::Csv, csvPath);
  ASSERT_TRUE(csv.ok) << csv.error;
  const auto rows = SplitLines(ReadFileText(csvPath));
  ASSERT_EQ(rows.size(), 181u);
  EXPECT_EQ(rows[1].substr(0, 15), "FILE0001.MP4,0,");
  EXPECT_EQ(rows[61].substr(0, 15), "FILE0002.MP4,0,");
  EXPECT_EQ(rows[180].substr(0, 16), "FILE0003.MP4,59,");
  EXPECT_EQ(FolderEntries(out.path()),
            (std::vector<std::string>{"FILE0001_2014_02_01_04-00-00_TRIP.GPX", "trip.csv"}));
}

TEST_F(TripExportTest, KmlOfOneRecordingIsWhatSaveKmlWrites) {
  ASSERT_EQ(library.LoadFileData(0), 1);
  std::string saved;
  ASSERT_EQ(library.SaveKml(out.path(), saved), 1);
  const std::string name = RecordingExportFileName(library, 0, TrackFormat::Kml);
  EXPECT_EQ(out / name, saved);
  const std::string exported = out / "export.kml";
  ASSERT_TRUE(ExportRecordings(library, 0, 1, TrackFormat::Kml, exported).ok);
  EXPECT_EQ(ReadFileText(exported), ReadFileText(saved));

  // A trip as KML is one line through all its recordings.
  const TrackExportResult trip = ExportTrip(library, 0, TrackFormat::Kml, out / "trip.kml");
  ASSERT_TRUE(trip.ok) << trip.error;
  EXPECT_EQ(trip.points, 178u);
  EXPECT_EQ(XmlProblems(ReadFileText(out / "trip.kml")), "");
}

TEST_F(TripExportTest, FailedExportsLeaveNoFileAndSaySo) {
  // The folder is missing: nothing can be created.
  const std::string nowhere = out / "missing/trip.gpx";
  TrackExportResult r = ExportTrip(library, 0, TrackFormat::Gpx, nowhere);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(nowhere), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(out / "missing"));

  // A recording of the trip went away after the card was opened: the export fails part-way
  // through, for every format, keeps the earlier export and leaves no temporary file.
  const std::string target = out / "trip";
  WriteBytes(target, Bytes().Text("earlier export"));
  fs::remove(card / "DCIM/FILE0002.MP4");
  for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Csv, TrackFormat::Kml}) {
    r = ExportTrip(library, 0, format, target);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("FILE0002.MP4"), std::string::npos) << r.error;
    EXPECT_EQ(ReadFileText(target), "earlier export");
    EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{"trip"});
  }

  // The disk refuses the data (a file size limit stands in for a full card): the write fails
  // at the end, and still nothing but the earlier export is there.
  WriteRecording(card / "DCIM/FILE0002.MP4", t0 + 60);
  ASSERT_EQ(library.Open(card.path(), ""), 1);
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit small = {1024, limit.rlim_max};
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<TrackExportResult> results;
  for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Csv, TrackFormat::Kml})
    results.push_back(ExportTrip(library, 0, format, target));
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler);
  for (const TrackExportResult& full : results) {
    EXPECT_FALSE(full.ok);
    EXPECT_FALSE(full.error.empty());
  }
  EXPECT_EQ(ReadFileText(target), "earlier export");
  EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{"trip"});

  // Indexes that do not exist.
  EXPECT_FALSE(ExportTrip(library, 2, TrackFormat::Gpx, out / "x.gpx").ok);
  EXPECT_FALSE(ExportRecordings(library, 3, 2, TrackFormat::Gpx, out / "x.gpx").ok);
  EXPECT_FALSE(ExportRecordings(library, -1, 1, TrackFormat::Gpx, out / "x.gpx").ok);
  EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{"trip"});
}

}  // namespace
