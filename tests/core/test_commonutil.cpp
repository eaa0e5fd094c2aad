// SPDX-License-Identifier: GPL-3.0-or-later
// Folder walking, directory creation, coordinate conversions, resolution names and start times.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/commonutil.h"
#include "core/recording/resolutiondef.h"
#include "core/recording/timeutil.h"
#include "recordingwriter.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

// One report from the FindFiles callback, copied by value so that it outlives the walk. The
// defaulted comparison makes two reports equal only if all four members agree, which lets IndexOf
// search for a report and lets two whole walks be compared, order included.
struct Call {
  std::string root, relative, name;
  int isDirectory;
  bool operator==(const Call&) const = default;
};

// Callback for FindFiles. The cast is unchecked, so user must point to a std::vector<Call>, as it
// does in Walk. Every report also checks that the find data and the name argument agree.
void Collect(const std::string& root, const std::string& relative, const std::string& name,
             const FindData& data, int isDirectory, void* user) {
  EXPECT_EQ(data.name, name);
  static_cast<std::vector<Call>*>(user)->push_back({root, relative, name, isDirectory});
}

// Returns the reports in the order they came. An exception from FindFiles passes through to the
// caller, which the test for a missing root depends on.
std::vector<Call> Walk(const std::string& root) {
  std::vector<Call> calls;
  FindFiles(root, &Collect, &calls);
  return calls;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Gives calls.size() for a report that never came, so "less than size()" is the test for presence.
size_t IndexOf(const std::vector<Call>& calls, const Call& c) {
  return static_cast<size_t>(std::find(calls.begin(), calls.end(), c) - calls.begin());
}

}  // namespace

TEST(FindFilesTest, ReportsFoldersBeforeTheirContentsAndSkipsHidden) {
  TempDir dir;
  fs::create_directories(dir / "DCIM/100MEDIA");
  fs::create_directories(dir / ".hidden/inner");
  Touch(dir / "DCIM/100MEDIA/FILE0001.MP4");
  Touch(dir / "top.MOV");
  // A visible file inside the hidden folder: the walk has to leave out the whole subtree, not just
  // the entry whose name begins with a dot.
  Touch(dir / ".hidden/inner/FILE0002.MP4");
  Touch(dir / "DCIM/.trash");

  const std::string root = dir.path() + "/";
  std::vector<Call> calls = Walk(dir.path());
  EXPECT_EQ(calls, Walk(root)) << "with or without the trailing separator";
  // The four are DCIM, 100MEDIA, FILE0001.MP4 and top.MOV; the two dot entries and what lies below
  // .hidden must be missing.
  ASSERT_EQ(calls.size(), 4u);
  const Call dcim{root, "", "DCIM", 1};
  const Call media{root, "DCIM/", "100MEDIA", 1};
  const Call file{root, "DCIM/100MEDIA/", "FILE0001.MP4", 0};
  EXPECT_LT(IndexOf(calls, dcim), IndexOf(calls, media));
  EXPECT_LT(IndexOf(calls, media), IndexOf(calls, file));
  // Closes the chain of order checks: a missing entry has index size(), so without this line a
  // file that was never reported would still pass as coming last.
  EXPECT_LT(IndexOf(calls, file), calls.size());
  EXPECT_LT(IndexOf(calls, {root, "", "top.MOV", 0}), calls.size());
}

TEST(FindFilesTest, MissingRootThrowsCode11) {
  TempDir dir;
  try {
    Walk(dir / "nope");
    FAIL() << "no error";
  } catch (const CFindFilesError& e) {
    EXPECT_EQ(e.m_nCode, 11);
  }
  // A null callback only walks.
  EXPECT_NO_THROW(FindFiles(dir.path(), nullptr, nullptr));
}

TEST(FindFilesTest, LoopsDepthAndUnreadableFoldersEndTheWalk) {
  TempDir dir;
  // A link back to the root must not make the walk go round for ever.
  fs::create_directories(dir / "a/b");
  fs::create_directory_symlink(dir.path(), dir / "a/b/loop");
  Touch(dir / "a/b/f.MP4");
  std::vector<Call> calls = Walk(dir.path());
  // Following the link would report the file a second time below a/b/loop, while a count of 0
  // would mean that the link ended the walk too early.
  EXPECT_EQ(
      std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.name == "f.MP4"; }),
      1);

  // 45 nested folders: reported down to the limit, entered no deeper.
  std::string deep = dir / "d";
  for (int i = 0; i < 45; ++i) deep += "/d";
  fs::create_directories(deep);
  Touch(deep + "/bottom.MP4");
  calls = Walk(dir / "d");
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const Call& c) { return c.name == "bottom.MP4"; }),
            0);
  // Each level adds the two characters "d/" to the relative path, and entries directly below the
  // root have an empty one. An entry at depth 3 thus has length 4, and the longest path tells how
  // deep the walk reported.
  const size_t deepest =
      std::max_element(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
        return a.relative.size() < b.relative.size();
      })->relative.size();
  EXPECT_EQ(deepest, (kFindFilesMaxDepth - 1) * 2u);

  // An unreadable folder is reported and read as empty (root reads everything, so skip then).
  if (geteuid() != 0) {
    fs::create_directory(dir / "locked");
    Touch(dir / "locked/x.MP4");
    fs::permissions(dir / "locked", fs::perms::none);
    calls = Walk(dir.path());
    EXPECT_LT(IndexOf(calls, {dir.path() + "/", "", "locked", 1}), calls.size());
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
}

TEST(CreateDirectoriesTest, ResultIsThatOfTheLastCreation) {
  TempDir dir;
  EXPECT_TRUE(CreateDirectories(dir / "Tarvik/KML"));
  EXPECT_TRUE(fs::is_directory(dir / "Tarvik/KML"));
  EXPECT_FALSE(CreateDirectories(dir / "Tarvik/KML/")) << "already there";
  // Tarvik exists by now and the result is still true, so existing parents do not count. The
  // trailing separator must not be taken for one more folder that is already there.
  EXPECT_TRUE(CreateDirectories(dir / "Tarvik/Other/"));
  EXPECT_TRUE(FileExists(dir / "Tarvik/Other"));
  EXPECT_FALSE(FileExists(dir / "Tarvik/None"));
  EXPECT_FALSE(FileExists(""));
}

TEST(ModuleDirTest, IsTheFolderOfThisProgram) {
  const std::string moduleDir = GetModuleDir();
  ASSERT_FALSE(moduleDir.empty());
  EXPECT_EQ(moduleDir.back(), '/');
  EXPECT_TRUE(fs::is_directory(moduleDir));
  // Both sides are made canonical, which resolves links and drops the trailing separator that the
  // line above requires.
  EXPECT_EQ(fs::canonical(moduleDir), fs::canonical("/proc/self/exe").parent_path());
}

TEST(CoordinateTest, ConversionsToDecimalDegrees) {
  struct Case {
    double lat, lon;
    bool convertOk;
    double latDeg, lonDeg;
  };
  // The limit applies to the converted value: 8959.99 is 89 + 59.99 / 60 = 89.999833 and passes,
  // but 8999.0 is 89 + 99 / 60 = 90.65 and is refused, although 89 alone would be in range.
  const Case cases[] = {
      {2503.1234, 12130.5, true, 25.052057, 121.508333},
      {-3352.0, -15112.6, true, -33.866667, -151.21},
      {20000.0, 12130.5, false, 0, 0},
      {2503.1234, 20000.0, false, 0, 0},
      // The poles and the date line are places; a step beyond them, or minutes that carry a
      // value past them, are not.
      {9000.0, -18000.0, true, 90, -180},
      {-9000.0, 18000.0, true, -90, 180},
      {9000.5, 0, false, 0, 0},
      {8959.99, 0, true, 89.999833, 0},
      {8999.0, 0, false, 0, 0},
      {0, 18000.5, false, 0, 0},
      {0, -17999.0, false, 0, 0},
      // What a corrupt card holds: not numbers, or numbers no receiver writes.
      {std::nan(""), 12130.5, false, 0, 0},
      {2503.1234, std::nan(""), false, 0, 0},
      {HUGE_VAL, 0, false, 0, 0},
      {0, -HUGE_VAL, false, 0, 0},
      {-1e300, 0, false, 0, 0},
      {0, -1e300, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << " / " << c.lon);
    double lat = c.lat, lon = c.lon;
    // LatLonConvert only checks and divides by 100, leaving MinutesToDegrees to finish the work;
    // LatLonToDegrees does both steps in one call. Both routes must accept the same input and
    // agree on the result.
    EXPECT_EQ(LatLonConvert(lat, lon), c.convertOk);
    // A NaN is not equal even to itself, so the comparison would fail for those rows; infinities
    // compare equal and stay in.
    if (!std::isnan(c.lat) && !std::isnan(c.lon)) {
      EXPECT_DOUBLE_EQ(lat, c.lat / 100) << "divided either way";
      EXPECT_DOUBLE_EQ(lon, c.lon / 100);
    }
    double lat2 = c.lat, lon2 = c.lon;
    EXPECT_EQ(LatLonToDegrees(lat2, lon2), c.convertOk);
    if (c.convertOk) {
      EXPECT_NEAR(MinutesToDegrees(lat), c.latDeg, 5e-7);
      EXPECT_NEAR(MinutesToDegrees(lon), c.lonDeg, 5e-7);
      EXPECT_NEAR(lat2, c.latDeg, 5e-7);
      EXPECT_NEAR(lon2, c.lonDeg, 5e-7);
    }
  }
}

TEST(ResolutionNameTest, KnownSizesOthersAndCuts) {
  struct Case {
    int w, h, max;
    const char* name;
  };
  // A limit of 0 leaves the name whole, while 2 cuts "FHD" to "FH". An unlisted size such as
  // 1280x960 is named by its numbers, and the rows with a zero or negative side give an empty
  // name.
  const Case cases[] = {
      {1920, 1080, 0, "FHD"}, {2048, 1600, 0, "QXGA"}, {2048, 1536, 0, "QXGA"},
      {1280, 720, 0, "HD"},   {320, 240, 0, "CIF"},    {1280, 960, 0, "1280x960"},
      {0, 480, 0, ""},        {1920, 1080, 2, "FH"},   {-1, -1, 0, ""},
      {720, 480, 0, "480P"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetResolutionName(c.w, c.h, c.max), c.name) << c.w << "x" << c.h;
  TraceCapture trace;
  GetResolutionName(1920, 1080, 0);
  EXPECT_EQ(trace.Text(), "ID : 2  FHD\n");
}

TEST(StartTimeTest, DateValidation) {
  EXPECT_TRUE(IsValidDateTime(1900, 1, 1, 0, 0, 0));
  // The day is checked against 1 to 31 without regard to the month, so 31 February passes.
  EXPECT_TRUE(IsValidDateTime(2014, 2, 31, 23, 59, 59));
  EXPECT_FALSE(IsValidDateTime(1899, 12, 31, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2014, 0, 1, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2014, 13, 1, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2014, 1, 32, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2014, 1, 1, 24, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2014, 1, 1, 0, 60, 0));
  EXPECT_FALSE(IsValidDateTime(2014, 1, 1, 0, 0, 60));
}

TEST(StartTimeTest, TrackTimesAreUtcWhateverTheZone) {
  // A fix taken at 2014-07-01 10:00:00 UTC is that instant in every zone, summer time and
  // half-hour offsets included.
  GpsInfo fix{};
  SetTrackTime(fix, {2014, 7, 1, 10, 0, 0});
  std::tm utc{};
  // tm_year counts from 1900 and tm_mon from 0, so this is July 2014. timegm reads the fields as
  // UTC whatever zone is set.
  utc.tm_year = 114;
  utc.tm_mon = 6;
  utc.tm_mday = 1;
  utc.tm_hour = 10;
  const int64_t instant = timegm(&utc);
  // POSIX zone strings count west as positive: CST-8 is eight hours ahead of UTC and PST8PDT eight
  // hours behind.
  for (const char* tz :
       {"UTC0", "CST-8", "CET-1CEST,M3.5.0,M10.5.0/3", "IST-5:30", "PST8PDT,M3.2.0,M11.1.0"}) {
    ScopedTimeZone zone(tz);
    EXPECT_EQ(UtcRecordToLocalTime(fix), instant) << tz;
  }
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(FormatLocalTime(instant, "%H:%M"), "12:00") << "shown in summer time";
  // The day rolls over the month end like the camera's calendar.
  SetTrackTime(fix, {2014, 2, 30, 1, 0, 0});
  // February 2014 has 28 days, so its 30th is 2 March, and tm_mon 2 is March.
  utc.tm_mon = 2;
  utc.tm_mday = 2;
  utc.tm_hour = 1;
  EXPECT_EQ(UtcRecordToLocalTime(fix), timegm(&utc));
}
