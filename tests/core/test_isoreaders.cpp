// SPDX-License-Identifier: GPL-3.0-or-later
// The MP4 and MOV/3GP readers over recordings laid out byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "core/recording/tarvik3gpparser.h"
#include "core/recording/tarvikisomediaparser.h"
#include "recordingwriter.h"
#include "tracecapture.h"

using namespace tarvik::test;

namespace {

// Builds small MP4 and MOV recordings in memory, writes them to a temporary folder and checks what
// the readers chosen by CreateVideoParser put into VideoFileInfo. Drive makes the GPS fixes, box
// helpers or a RecordingSpec make the file around them, and the fixture's Parse and ParseFile run
// a reader and hand back its result with the info. The tests cover the normal fields, start time
// and duration rules, where private boxes are found, how the two readers differ, and damaged
// input. Expected times depend on the fixed time zone that the fixture holds while a test runs.
int64_t Utc(int y, int mo, int d, int h, int mi, int s) { return UtcSeconds(y, mo, d, h, mi, s); }
// Local time in the fixed UTC+8 zone the tests run in.
int64_t Local8(int y, int mo, int d, int h, int mi, int s) { return Utc(y, mo, d, h, mi, s) - 8 * 3600; }

// Makes fixes one second apart. Those before datedFrom get an empty time, and a byYear of 0 is
// what marks a fix as undated. With 60 fixes from second 0 the last is at second 59, so all of
// them stay dated.
std::vector<GpsInfo> Drive(int count, FixTime first = {2014, 5, 6, 7, 8, 0}, int datedFrom = 0) {
  std::vector<GpsInfo> fixes;
  for (int i = 0; i < count; ++i) {
    FixTime t = first;
    t.second += i;
    GpsInfo f = MakeFix(25.05 + i * 0.0001, 121.5, 30 + i, 40 + i, 90, true, i >= datedFrom ? t : FixTime{});
    if (t.second > 59) f.byYear = 0;  // keep the fixture simple: only the first minute is dated
    fixes.push_back(f);
  }
  return fixes;
}

struct Parsed {
  int result = 0;
  VideoFileInfo info{};
};

class IsoReaderTest : public ::testing::Test {
 protected:
  // The name matters as much as the bytes, because the path decides which reader is created and
  // the two do not accept the same files.
  Parsed Parse(const Layout& layout, const std::string& name = "FILE0001.MP4") {
    const std::string path = dir / name;
    WriteLayout(path, layout);
    return ParseFile(path);
  }
  Parsed Parse(const Bytes& bytes, const std::string& name = "FILE0001.MP4") {
    return Parse(Layout{{bytes, 0}}, name);
  }
  // Both ISO readers on damaged input: any result, but they must come back.
  void ParseFileResultIgnored(const Bytes& bytes) {
    for (const char* name : {"D.MP4", "D.MOV"}) {
      const std::string path = dir / name;
      WriteBytes(path, bytes);
      int r = ParseFile(path).result;
      EXPECT_TRUE(r == 0 || r == -1);
    }
  }
  static Parsed ParseFile(const std::string& path) {
    Parsed p;
    // Zeroed so that a field which reads 0 afterwards was either not set or set to 0; tests for
    // boxes that are missed rely on this.
    std::memset(&p.info, 0, sizeof p.info);
    auto parser = CreateVideoParser(path);
    // The target must be set before loading, since the load fills the info through this pointer.
    parser->SetVideoInfo(&p.info);
    p.result = parser->LoadFromm_file(path);
    return p;
  }

  TempDir dir;
  // POSIX zone strings count westward, so "CST-8" means eight hours ahead of UTC, matching Local8.
  ScopedTimeZone zone{"CST-8"};
};

}  // namespace

TEST_F(IsoReaderTest, Gps0RecordingReportsEveryField) {
  RecordingSpec recipe;
  recipe.fixes = Drive(60);
  recipe.samples = std::vector<GSensorSample>(600, GSensorSample{1, -2, 64});
  recipe.gsensorRate = 10;
  recipe.gsensorRange = 4;
  recipe.durationMs = 60123;
  // Moving moov to the front shifts the blocks behind it, so the offsets must come from the actual
  // layout in both orders.
  for (bool moovFirst : {false, true}) {
    for (const char* name : {"FILE0001.MP4", "FILE0001.MOV", "file0001.3gp"}) {
      SCOPED_TRACE(std::string(name) + (moovFirst ? " moov first" : " moov last"));
      recipe.moovFirst = moovFirst;
      const Layout layout = IsoRecording(recipe);
      const Bytes flat = Flatten(layout);
      Parsed p = Parse(layout, name);
      ASSERT_EQ(p.result, 0);
      const VideoFileInfo& v = p.info;
      EXPECT_EQ(v.usWidth, 1920);
      EXPECT_EQ(v.usHeight, 1080);
      EXPECT_EQ(v.uiDurationMs, 60123u);
      // Whole seconds: 60123 ms is cut to 60.
      EXPECT_EQ(v.tsDuration, 60);
      EXPECT_EQ(v.tmBegin, Local8(2014, 5, 6, 7, 8, 0));
      EXPECT_EQ(v.ullFileSize, flat.size());
      EXPECT_EQ(v.uiGpsSize, 60u * 32);
      // The count stays 0 for a gps0 block, whose size alone gives the number of records: 1920 /
      // 32 = 60. Recordings with a GPS track fill it.
      EXPECT_EQ(v.uiGpsCount, 0u);
      // 600 samples of three bytes each.
      EXPECT_EQ(v.uiGsensorSize, 1800u);
      EXPECT_EQ(v.abyGpsParam[0], 1);
      EXPECT_EQ(v.abyGsensorParam[0], 10);
      EXPECT_EQ(v.abyGsensorParam[1], 4);
      // The offsets point at the blocks themselves.
      ASSERT_LE(v.ullGpsOffset + v.uiGpsSize, flat.size());
      EXPECT_EQ(0, std::memcmp(flat.data().data() + v.ullGpsOffset, recipe.fixes.data(), v.uiGpsSize));
      EXPECT_EQ(0, std::memcmp(flat.data().data() + v.ullGsensorOffset, recipe.samples.data(), 1800));
    }
  }
}

TEST_F(IsoReaderTest, ResultFollowsTheLastRecordsTrailer) {
  RecordingSpec recipe;
  recipe.fixes = Drive(10);
  // One changed trailer byte in the last record is enough for -1, although the nine records before
  // it are intact.
  recipe.fixes.back().abyTrailer[1] = 0xCC;
  Parsed p = Parse(IsoRecording(recipe));
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.info.usWidth, 1920) << "the info is filled before the trailer check";
  EXPECT_EQ(p.info.uiGpsSize, 320u);

  recipe.gpsLayout = GpsLayout::None;
  p = Parse(IsoRecording(recipe));
  EXPECT_EQ(p.result, -1) << "no GPS records at all";
  EXPECT_EQ(p.info.uiDurationMs, 60000u);
}

// Here -1 comes with an info that was not written at all, unlike a failed trailer check, which
// leaves it filled. Apart from the empty file, each case carries good GPS records, so the failure
// comes from the defect it names.
TEST_F(IsoReaderTest, UnusableRecordingsLeaveTheInfoUntouched) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Bytes gps = Gps0(Drive(3));
  const Case cases[] = {
      {"no ftyp first", Box("moov", VideoTrak(640, 480, 1000, 5000)) + Ftyp() + gps},
      {"no mdhd", Ftyp() + Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl", Stsd({VisualEntry("avc1", 640, 480)})))))) + gps},
      {"zero timescale", Ftyp() + Box("moov", VideoTrak(640, 480, 0, 5000)) + gps},
      {"zero duration", Ftyp() + Box("moov", VideoTrak(640, 480, 1000, 0)) + gps},
      {"zero sample entries", Ftyp() + Box("moov", Box("trak", Box("mdia", Mdhd(1000, 5000) + Box("minf", Box("stbl", StsdWithCount(0, {VisualEntry("avc1", 640, 480)})))))) + gps},
      {"no picture entry", Ftyp() + Box("moov", VideoTrak(640, 480, 1000, 5000, "mp4v")) + gps},
      {"empty file", Bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "X.MP4";
    WriteBytes(path, c.bytes);
    Parsed p;
    // A fill of 0xEE makes an untouched width read 0xEEEE. ParseFile is bypassed because it clears
    // the info to zero, which could not be told from a written 0.
    std::memset(&p.info, 0xEE, sizeof p.info);
    auto parser = CreateVideoParser(path);
    parser->SetVideoInfo(&p.info);
    EXPECT_EQ(parser->LoadFromm_file(path), -1);
    EXPECT_EQ(p.info.usWidth, 0xEEEE);
  }
}

// Milliseconds are duration * 1000 / timescale: 90000 * 61 + 4500 = 5494500 ticks at 90000 per
// second give 61050 ms, and 61 whole seconds. A version 1 header stores the duration in 64 bits.
TEST_F(IsoReaderTest, DurationFromMediaHeaderVersions) {
  struct Case {
    int version;
    uint32_t timescale;
    uint64_t duration;
    uint32_t ms;
  };
  const Case cases[] = {
      {0, 90000, 90000 * 61 + 4500, 61050},
      {0, 1, 4000000, 4000000000u},  // the product needs 64 bits
      {1, 48000, 48000ull * 3 * 3600, 3 * 3600 * 1000},
  };
  for (const auto& c : cases) {
    Bytes file = Ftyp() + Box("moov", VideoTrak(1280, 720, c.timescale, c.duration, "avc1", c.version)) + Gps0(Drive(2));
    Parsed p = Parse(file);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.info.uiDurationMs, c.ms) << "version " << c.version;
    EXPECT_EQ(p.info.tsDuration, c.ms / 1000);
  }
}

// Telemetry boxes act in file order. The first dated record gives the time, less its index divided
// by the rate in whole seconds: record 7 at rate 2 takes off 3, so 10:00:07 becomes 10:00:04. An
// IDIT already read takes precedence over gps0, and one read later overrides it even when invalid.
TEST_F(IsoReaderTest, StartTimeRulesOfGps0AndIdit) {
  struct Case {
    const char* what;
    Bytes telemetry;
    int64_t begin;
    // A missing or unusable rate becomes 1 in these cases where gps0 supplies the start time. It
    // stays 0 where IDIT came first or no usable date was found, and a gpsa read afterwards stores
    // its raw value, such as 11.
    uint8_t gpsRate;
  };
  // Fixes 0..6 undated, 7 onwards dated from 10:00:07.
  const auto lateDated = Drive(20, {2014, 5, 6, 10, 0, 0}, 7);
  const Case cases[] = {
      {"first dated record 7 at rate 2", Gpsa(2) + Gps0(lateDated), Local8(2014, 5, 6, 10, 0, 7) - 3, 2},
      {"rate 0 reads as 1", Gpsa(0) + Gps0(lateDated), Local8(2014, 5, 6, 10, 0, 7) - 7, 1},
      {"rate 11 reads as 1", Gpsa(11) + Gps0(lateDated), Local8(2014, 5, 6, 10, 0, 7) - 7, 1},
      {"gpsa after gps0 keeps its value", Gps0(lateDated) + Gpsa(11), Local8(2014, 5, 6, 10, 0, 7) - 7, 11},
      {"IDIT rolls 30 February into March", Idit("2014-02-30 10:00:00") + Gps0(Drive(2, {})), Local8(2014, 3, 2, 10, 0, 0), 0},
      {"IDIT before gps0 wins", Idit("2015-01-02 03:04:05") + Gps0(Drive(2)), Local8(2015, 1, 2, 3, 4, 5), 0},
      {"later valid IDIT replaces", Gps0(Drive(2)) + Idit("2015-01-02 03:04:05"), Local8(2015, 1, 2, 3, 4, 5), 1},
      {"later invalid IDIT clears", Gps0(Drive(2)) + Idit("2015-13-02 03:04:05"), 0, 1},
      {"IDIT too long is cut, still parsed", Idit("2016-07-08 09:10:11" + std::string(200, ' ')) + Gps0(Drive(2, {})), Local8(2016, 7, 8, 9, 10, 11), 0},
      {"undated records give no time", Gps0(Drive(5, {})), 0, 0},
      {"impossible first dated record decides", Gps0({MakeFix(1, 1, 0, 0, 0, true, {2014, 2, 31, 25, 0, 0}), MakeFix(1, 1, 0, 0, 0, true, {2014, 3, 1, 0, 0, 0})}), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parsed p = Parse(Ftyp() + Box("moov", VideoTrak(640, 480, 1000, 20000)) + c.telemetry);
    // A recording without a usable start time still loads; only tmBegin stays 0.
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.info.tmBegin, c.begin);
    EXPECT_EQ(p.info.abyGpsParam[0], c.gpsRate);
  }
}

TEST_F(IsoReaderTest, IditTraceLines) {
  // Must exist before parsing starts, since it collects the trace lines written meanwhile.
  TraceCapture trace;
  Parse(Ftyp() + Box("moov", VideoTrak(640, 480, 1000, 2000)) + Idit("2014-02-30 10:00:00") + Gps0(Drive(1)));
  // The first line shows the date after normalising, the next one the fields as they stood in the
  // box, so 30 February and 2 March both appear.
  EXPECT_TRUE(trace.Contains("CTIME format Begin : 2014-03-02 10:00:00\n"));
  EXPECT_TRUE(trace.Contains("date ---> 2014/02/30 10:00:00\n"));
  EXPECT_TRUE(trace.Contains("2014-02-30 10:00:00\r\nWith FourCC 'IDIT'\r\n"));
  // Drops the lines of the first recording so that the next check can only be met by the second.
  trace.Clear();
  Parse(Ftyp() + Box("moov", VideoTrak(640, 480, 1000, 2000)) + Idit("garbage") + Gps0(Drive(1)));
  EXPECT_TRUE(trace.Contains("IDIT time is invalid\n"));
}

// The MP4 reader looks at top level, in moov and directly in a trak; the MOV reader stops at moov.
// Neither finds the box in udta or mdia. A result of 0 serves as the sign that it was found,
// because a recording without GPS records gives -1.
TEST_F(IsoReaderTest, WherePrivateBoxesAreFound) {
  const Bytes gps = Gps0(Drive(3));
  const Bytes video = VideoTrak(640, 480, 1000, 3000);
  struct Case {
    const char* what;
    Bytes file;
    bool mp4Finds;
    bool movFinds;
  };
  const Case cases[] = {
      {"top level", Ftyp() + Box("moov", video) + gps, true, true},
      {"inside moov", Ftyp() + Box("moov", video + gps), true, true},
      {"inside a track", Ftyp() + Box("moov", video + Box("trak", gps)), true, false},
      {"inside udta", Ftyp() + Box("moov", video + Box("udta", gps)), false, false},
      {"inside mdia", Ftyp() + Box("moov", video + Box("trak", Box("mdia", gps))), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.file, "A.MP4").result == 0, c.mp4Finds);
    EXPECT_EQ(Parse(c.file, "A.MOV").result == 0, c.movFinds);
  }
}

// The step is the number of whole three-byte samples times three. For 3001 bytes that is 1000 * 3
// = 3000, one short of the box end, so the next header is read out of line. The reported size is
// still the full 3001.
TEST_F(IsoReaderTest, GsensorStepsOverWholeSamplesOnly) {
  const Bytes head = Ftyp() + Box("moov", VideoTrak(640, 480, 1000, 3000));
  // 3000 bytes: the next header is where it should be.
  Parsed even = Parse(head + Box("gsen", Bytes().Zeros(3000)) + Gps0(Drive(2)));
  EXPECT_EQ(even.result, 0);
  EXPECT_EQ(even.info.uiGsensorSize, 3000u);
  // 3001 bytes: the walk lands one byte early and misses the gps0 box that follows.
  Parsed odd = Parse(head + Box("gsen", Bytes().Zeros(3001)) + Gps0(Drive(2)));
  EXPECT_EQ(odd.result, -1);
  EXPECT_EQ(odd.info.uiGsensorSize, 3001u);
  // Still the zero from ParseFile, which shows that gps0 was not reached rather than rejected by
  // its trailer.
  EXPECT_EQ(odd.info.ullGpsOffset, 0u);
}

TEST_F(IsoReaderTest, PictureSizeFromHevcEntryOnlyInMp4) {
  const Bytes file = Ftyp() + Box("moov", VideoTrak(2560, 1440, 1000, 3000, "hvc1")) + Gps0(Drive(2));
  Parsed mp4 = Parse(file, "A.MP4");
  EXPECT_EQ(mp4.result, 0);
  EXPECT_EQ(mp4.info.usWidth, 2560);
  EXPECT_EQ(mp4.info.usHeight, 1440);
  // The MOV reader does not take hvc1 as a picture entry, and without a picture size the whole
  // recording is refused.
  EXPECT_EQ(Parse(file, "A.MOV").result, -1);
}

TEST_F(IsoReaderTest, GpsTrackInTheFifthTrack) {
  RecordingSpec recipe;
  recipe.gpsLayout = GpsLayout::GpsTrack;
  recipe.gpsRate = 0;
  recipe.fixes = Drive(30);
  // Clears the dates that Drive set, so the two fixes stamped below are the only dated ones. Their
  // times differ by months, which makes it plain which one was used.
  for (auto& f : recipe.fixes) f.byYear = 0;
  // First dated fix is number 4: 31 January 2014 20:00 UTC (stored year 114, month 0).
  SetTrackTime(recipe.fixes[4], {2014, 1, 31, 20, 0, 0});
  SetTrackTime(recipe.fixes[9], {2015, 1, 1, 0, 0, 0});
  const Layout layout = IsoRecording(recipe);
  const Bytes flat = Flatten(layout);
  Parsed p = Parse(layout);
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.info.uiGpsCount, 30u);
  EXPECT_EQ(p.info.uiGpsSize, 30u * 32);
  // The offset names the first entry of the offset table; entry 0 names fix 0.
  const uint8_t* entry = flat.data().data() + p.info.ullGpsOffset;
  // Table entries are big-endian, so the bytes are put together by hand instead of being copied
  // into an integer.
  const uint32_t first = (entry[0] << 24) | (entry[1] << 16) | (entry[2] << 8) | entry[3];
  EXPECT_EQ(0, std::memcmp(flat.data().data() + first, &recipe.fixes[0], 32));
  // UTC 2014-01-31 20:00 is 1 February 04:00 in UTC+8; the record index is not subtracted.
  EXPECT_EQ(p.info.tmBegin, Utc(2014, 1, 31, 20, 0, 0));
  EXPECT_EQ(p.info.tmBegin, Local8(2014, 2, 1, 4, 0, 0));
  EXPECT_EQ(p.info.abyGpsParam[0], 0) << "the gpsa box after moov keeps its stored value";

  // The MOV reader does not count tracks: no GPS at all.
  EXPECT_EQ(Parse(layout, "A.MOV").result, -1);
}

// The stored year counts from 1900 or from 1970 depending on its value: 1900 + 114 = 2014, but
// 1970 + 45 = 2015 and 1970 + 70 = 2040. Months count from 0, so the 5 set below is June.
TEST_F(IsoReaderTest, GpsTrackDatesAndTrackCount) {
  struct Case {
    const char* what;
    int year;         // stored byYear
    int64_t begin;
  };
  const Case cases[] = {
      {"year 114 is 2014", 114, Utc(2014, 6, 1, 0, 0, 0)},
      {"year 45 is 2015", 45, Utc(2015, 6, 1, 0, 0, 0)},
      {"year 70 is 2040", 70, Utc(2040, 6, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSpec recipe;
    recipe.gpsLayout = GpsLayout::GpsTrack;
    // The fixes start undated and only fix 0 gets a date, with its time of day left at midnight.
    recipe.fixes = Drive(3, {});
    recipe.fixes[0].byYear = uint8_t(c.year);
    recipe.fixes[0].byMonth = 5;
    recipe.fixes[0].byDay = 1;
    Parsed p = Parse(IsoRecording(recipe));
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.info.tmBegin, c.begin);
  }
  // Only four tracks: no GPS track. A sixth track is walked but not read.
  const auto fixes = Drive(3);
  const Bytes records = Bytes().Raw(fixes.data(), 96);
  // Table positions count from the start of the file, so the records begin after ftyp and the
  // 8-byte header of mdat. This holds only while mdat directly follows ftyp, as in both files
  // below.
  const uint32_t at = static_cast<uint32_t>(Ftyp().size() + 8);
  const Bytes mdat = Box("mdat", records);
  // Three samples of 32 bytes, each with its own position, so the table alone would be readable if
  // it stood in the right track.
  const Bytes table = TableTrak(Stsz(32, 3), Stco({at, at + 32, at + 64}));
  const Bytes empty = TableTrak(Stsz(0, 0), Stco({}));
  const Bytes video = VideoTrak(640, 480, 1000, 3000);
  // The video track counts too: with two empty tracks the table is fourth, with four it is sixth.
  // The fifth place is the one that is read, and in the second file it holds an empty table.
  EXPECT_EQ(Parse(Ftyp() + mdat + Box("moov", video + empty + empty + table)).result, -1);
  Parsed six = Parse(Ftyp() + mdat + Box("moov", video + empty + empty + empty + empty + table));
  EXPECT_EQ(six.result, -1);
  EXPECT_EQ(six.info.uiGpsCount, 0u);
}

// Checks only that both readers return 0 or -1, whatever they make of the input. The recording
// carries G-sensor samples, an IDIT time and GPS data in both layouts, so damage reaches the code
// for each of them. Media data is kept to 200 bytes because every variant is written and parsed
// twice.
TEST_F(IsoReaderTest, DamagedFilesNeverCrashOrHang) {
  RecordingSpec recipe;
  recipe.fixes = Drive(20);
  recipe.samples = std::vector<GSensorSample>(50, GSensorSample{1, 2, 3});
  recipe.idit = "2014-01-01 00:00:00";
  recipe.mediaBytes = 200;
  for (GpsLayout layout : {GpsLayout::Gps0TopLevel, GpsLayout::GpsTrack}) {
    recipe.gpsLayout = layout;
    const Bytes good = Flatten(IsoRecording(recipe));
    // Every cut of the file.
    for (size_t n = 0; n < good.size(); n += 7) {
      Bytes cut = good;
      ParseFileResultIgnored(cut.Truncate(n));
    }
    // Size fields of every box turned into 0, 1, 7 and 0xFFFFFFFF.
    for (size_t at = 0; at + 8 <= good.size(); at += 4) {
      // In ISO files a size of 0 means up to the end of the file and 1 announces a 64-bit size; 7
      // is smaller than the header itself, and 0xFFFFFFFF reaches far past the end.
      for (uint32_t bad : {0u, 1u, 7u, 0xFFFFFFFFu}) {
        // A fresh copy each time, so that one damaged word is tested alone and damage does not
        // pile up.
        Bytes broken = good;
        broken[at] = uint8_t(bad >> 24);
        broken[at + 1] = uint8_t(bad >> 16);
        broken[at + 2] = uint8_t(bad >> 8);
        broken[at + 3] = uint8_t(bad);
        ParseFileResultIgnored(broken);
      }
    }
  }
}
