// SPDX-License-Identifier: GPL-3.0-or-later
// Cards of other cameras: what their names say (channel, mode, time), the start-time sources,
// pairing the channels of one moment, and whole cards of each naming family listed with their
// starts, channels, pairs and trips; damaged files listed instead of dropped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "core/library/channelpairing.h"
#include "core/library/filenaming.h"
#include "core/library/starttime.h"
#include "core/library/tripincidents.h"
#include "core/library/videomountmgr.h"
#include "core/recording/timeutil.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

const char* ModeName(RecordingMode mode) {
  static const char* const kNames[] = {"normal", "event", "parking", "locked", "manual"};
  return kNames[static_cast<int>(mode)];
}

TEST(NamingFamilies, NamesSayChannelModeAndTime) {
  struct Case {
    const char* folder;
    const char* name;
    const char* channel;  // nullptr: none
    const char* mode;
    const char* time;  // "" when the name holds none
    const char* pairKey;
  };
  const Case cases[] = {
      {"Movie/", "2026_0101_120000_0001F.MP4", "front", "normal", "2026-01-01 12:00:00",
       "2026_0101_120000_0001"},
      {"Movie/", "2026_0101_120001_0001R.MP4", "rear", "normal", "2026-01-01 12:00:01",
       "2026_0101_120001_0001"},
      {"RO/", "2026_0101_120000_0002I.MP4", "interior", "locked", "2026-01-01 12:00:00",
       "2026_0101_120000_0002"},
      {"Parking/", "2026_0101_120000_0003PF.MP4", "front", "parking", "2026-01-01 12:00:00",
       "2026_0101_120000_0003P"},
      {"", "20260101_120000_NF.mp4", "front", "normal", "2026-01-01 12:00:00", "20260101_120000_N"},
      {"", "20260101_120000_ER.mp4", "rear", "event", "2026-01-01 12:00:00", "20260101_120000_E"},
      {"", "20260101_120000_MI.mp4", "interior", "manual", "2026-01-01 12:00:00",
       "20260101_120000_M"},
      {"Front/", "NO20260101-120000-000001F.MP4", "front", "normal", "2026-01-01 12:00:00",
       "NO20260101-120000-000001"},
      {"Rear/", "EV20260101-120000-000002R.MP4", "rear", "event", "2026-01-01 12:00:00",
       "EV20260101-120000-000002"},
      {"", "PA20260101-120000-000003F.MP4", "front", "parking", "2026-01-01 12:00:00",
       "PA20260101-120000-000003"},
      {"cont_rec/", "REC_2026_01_01_12_00_00_F.MP4", "front", "normal", "2026-01-01 12:00:00",
       "REC_2026_01_01_12_00_00_"},
      {"evt_rec/", "EVT_2026_01_01_12_00_00_R.MP4", "rear", "event", "2026-01-01 12:00:00",
       "EVT_2026_01_01_12_00_00_"},
      {"parking_rec/", "PAK_2026_01_01_12_00_00_F.MP4", "front", "parking", "2026-01-01 12:00:00",
       "PAK_2026_01_01_12_00_00_"},
      {"", "260101_120000_001_FH.MP4", "front", "normal", "2026-01-01 12:00:00",
       "260101_120000_001_"},
      {"Protected/", "260101_120000_001_RH.MP4", "rear", "locked", "2026-01-01 12:00:00",
       "260101_120000_001_"},
      {"", "20260101_120000_A.MP4", "front", "normal", "2026-01-01 12:00:00", "20260101_120000_"},
      {"", "20260101_120000_C.MP4", "interior", "normal", "2026-01-01 12:00:00",
       "20260101_120000_"},
      {"", "20260101_120000_back.mp4", "rear", "normal", "2026-01-01 12:00:00", "20260101_120000_"},
      // A channel by its folder only: the whole name is the key.
      {"DCIM/Rear/", "20260101_120000.MP4", "rear", "normal", "2026-01-01 12:00:00",
       "20260101_120000"},
      // Single-channel cameras.
      {"", "VID_20260101_120000.mp4", nullptr, "normal", "2026-01-01 12:00:00", ""},
      {"", "GX010001.MP4", nullptr, "normal", "", ""},
      {"", "GH020017.MP4", nullptr, "normal", "", ""},
      // Our own camera's names carry no time, so neither tokens nor folders are read in them.
      {"", "FILE0001.MP4", nullptr, "normal", "", ""},
      {"RO/", "MOVI0001_A.MP4", nullptr, "normal", "", ""},
      {"Front/", "FILE0002F.MOV", nullptr, "normal", "", ""},
      // A letter glued to the digits is no A/B/C channel; an impossible date is no time.
      {"", "20260101_120000A.MP4", nullptr, "normal", "2026-01-01 12:00:00", ""},
      {"", "2026_1301_120000_0001F.MP4", nullptr, "normal", "", ""},
      {"", "20260101_120000123_F.MP4", nullptr, "normal", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + c.name);
    const NameReading r = ReadRecordingName(c.folder, c.name);
    const char* channel = ChannelName(r.channel);
    EXPECT_EQ(channel ? std::string(channel) : "(none)", c.channel ? c.channel : "(none)");
    EXPECT_STREQ(ModeName(r.mode), c.mode);
    char time[32] = "";
    if (r.hasTime)
      std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", r.time.year, r.time.month,
                    r.time.day, r.time.hour, r.time.minute, r.time.second);
    EXPECT_STREQ(time, c.time);
    EXPECT_EQ(r.pairKey, c.pairKey);
  }
}

TEST(NamingFamilies, RecordingExtensionsInAnyCase) {
  for (const char* yes : {"a.MP4", "a.mp4", "a.Mov", "a.3gp", "a.AVI"})
    EXPECT_TRUE(HasRecordingExtension(yes)) << yes;
  for (const char* no : {"a.THM", "a.JPG", "MP4", ".mp4", "a.mp4.part", "a.M4V"})
    EXPECT_FALSE(HasRecordingExtension(no)) << no;
}

TEST(StartTimeChain, FirstSourceThatApplies) {
  ScopedTimeZone zone("CST-8");
  const int64_t now = 1798761600000;        // 2027-01-01 00:00:00 UTC
  const int64_t camera = 1767240000000;     // 2026-01-01 04:00:00 UTC
  const int64_t fixUtc = 1767240123250;     // 04:02:03.250 UTC
  const int64_t created = 1767243600000;    // 05:00:00 UTC
  const int64_t nameLocal = 1767240000000;  // the name's 12:00:00 in UTC+8 is 04:00:00 UTC
  const int64_t modified = 1767250000000;
  const int64_t epoch1904 = -2082844800000;  // a creation time of 0
  struct Case {
    const char* what;
    int64_t camera, fixUtc, fixMedia, creation;
    const char* name;
    int64_t modified;
    int64_t expectMs;
    const char* expectSource;  // nullptr: none
  };
  const Case cases[] = {
      {"camera first", camera, fixUtc, 3000, created, "20260102_000000.MP4", modified, camera,
       "camera"},
      {"fix UTC minus its media time", kNoStartTime, fixUtc, 3000, created, "x.MP4", modified,
       fixUtc - 3000, "gps"},
      {"creation time", kNoStartTime, kNoStartTime, 0, created, "VID_20260102_000000.mp4", modified,
       created, "container"},
      {"1904 creation is no time", kNoStartTime, kNoStartTime, 0, epoch1904,
       "VID_20260101_120000.mp4", modified, nameLocal, "name"},
      {"1970 creation is no time", kNoStartTime, kNoStartTime, 0, 0, "VID_20260101_120000.mp4",
       modified, nameLocal, "name"},
      {"1970-based seconds read from 1904", kNoStartTime, kNoStartTime, 0, epoch1904 + camera,
       "x.MP4", modified, modified, "file"},
      {"creation in the future", kNoStartTime, kNoStartTime, 0, now + 2 * 86400000, "x.MP4",
       modified, modified, "file"},
      {"creation a few hours ahead (local time written as UTC)", kNoStartTime, kNoStartTime, 0,
       now + 8 * 3600000, "x.MP4", modified, now + 8 * 3600000, "container"},
      {"modification time last", kNoStartTime, kNoStartTime, 0, kNoStartTime, "GX010001.MP4",
       modified, modified, "file"},
      {"nothing", kNoStartTime, kNoStartTime, 0, kNoStartTime, "FILE0001.MP4", 0, kNoStartTime,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartTimeInputs in;
    in.cameraMs = c.camera;
    in.firstFixUtcMs = c.fixUtc;
    in.firstFixMediaMs = c.fixMedia;
    in.creationMs = c.creation;
    in.fileName = c.name;
    in.modifiedMs = c.modified;
    in.nowMs = now;
    const StartTime t = ChooseStartTime(in);
    EXPECT_EQ(t.ms, c.expectMs);
    const char* source = StartSourceName(t.source);
    EXPECT_EQ(source ? std::string(source) : "(none)", c.expectSource ? c.expectSource : "(none)");
  }
  EXPECT_EQ(FormatIsoUtc(fixUtc), "2026-01-01T04:02:03.250Z");
  EXPECT_EQ(FormatIsoUtc(-1), "1969-12-31T23:59:59.999Z");
}

TEST(ChannelPairing, SetsOfOneMoment) {
  using C = Channel;
  using M = RecordingMode;
  struct Case {
    const char* what;
    std::vector<ChannelCandidate> in;
    std::vector<ChannelSet> out;
  };
  const Case cases[] = {
      {"same key, rear listed first",
       {{C::Rear, M::Normal, "K1", 0}, {C::Front, M::Normal, "K1", 0}},
       {{1, {0}}}},
      {"rear named a second later pairs by time",
       {{C::Front, M::Normal, "K1", 0}, {C::Rear, M::Normal, "K2", 1000}},
       {{0, {1}}}},
      {"three channels, interior and rear sorted after the front",
       {{C::Interior, M::Normal, "K", 0},
        {C::Rear, M::Normal, "K", 0},
        {C::Front, M::Normal, "K", 0}},
       {{2, {1, 0}}}},
      {"more than 2 s apart stays apart",
       {{C::Front, M::Normal, "K1", 0}, {C::Rear, M::Normal, "K2", 2001}},
       {{0, {}}, {1, {}}}},
      {"another mode stays apart",
       {{C::Front, M::Normal, "K1", 0}, {C::Rear, M::Parking, "K2", 0}},
       {{0, {}}, {1, {}}}},
      {"two fronts never share a set",
       {{C::Front, M::Normal, "K1", 0},
        {C::Front, M::Normal, "K2", 500},
        {C::Rear, M::Normal, "K2", 500}},
       {{0, {}}, {1, {2}}}},
      {"no channel, no pair",
       {{C::None, M::Normal, "", 0}, {C::None, M::Normal, "", 0}},
       {{0, {}}, {1, {}}}},
      {"a rear alone is its own row", {{C::Rear, M::Normal, "K", 5}}, {{0, {}}}},
      {"sets in the order of their starts",
       {{C::Front, M::Normal, "B", 60000},
        {C::Rear, M::Normal, "B", 60000},
        {C::Front, M::Normal, "A", 0},
        {C::None, M::Normal, "", 30000}},
       {{2, {}}, {3, {}}, {0, {1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ChannelSet> sets = PairChannels(c.in);
    ASSERT_EQ(sets.size(), c.out.size());
    for (size_t i = 0; i < sets.size(); ++i) {
      EXPECT_EQ(sets[i].row, c.out[i].row) << i;
      EXPECT_EQ(sets[i].channels, c.out[i].channels) << i;
    }
  }
}

// ---- whole cards ----

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override { views.Attach(library); }

  // A recording another camera wrote: no clock of the camera's own, so the start comes from
  // the name. Without telemetry it is still a recording that plays.
  void Write(const std::string& rel, bool telemetry = true, uint32_t durationMs = 60000) {
    RecordingSpec recipe;
    if (!telemetry) recipe.gpsLayout = GpsLayout::None;
    WriteRecording(dir / rel, 0, durationMs, recipe);
  }

  // One line per listed recording: name, channel, paired names, trip, local start, flags.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < library.GetFileCount(); ++i) {
      const _IMAGEFILES& f = library.GetFiles()[i];
      std::string line = f.strSubFolder + f.strFileName + " ";
      const char* channel = ChannelName(f.channel);
      line += channel ? channel : "-";
      line += " [";
      for (const ChannelFile& c : f.vecChannels)
        line += (line.back() == '[' ? "" : ",") + c.strSubFolder + c.strFileName;
      line += "] G" + std::to_string(library.GetNodes()[i].iGroup) + " " +
              FormatLocalTime(f.info.tmBegin, "%H:%M:%S") + " " + std::to_string(f.byFlags);
      rows.push_back(line);
    }
    return rows;
  }

  ScopedTimeZone zone{"CST-8"};
  TempDir dir;
  FakeViews views;
  CVideoMountMgr library;
};

TEST_F(CardTest, EachNamingFamilyListsItsMoments) {
  struct Card {
    const char* family;
    std::vector<std::string> files;
    std::vector<std::string> rows;
  };
  const Card cards[] = {
      {"date, counter and channel letter; rear named a second later; locked folder",
       {"Movie/2026_0101_120000_0001F.MP4", "Movie/2026_0101_120001_0001R.MP4",
        "Movie/2026_0101_120100_0002F.MP4", "Movie/2026_0101_120100_0002R.MP4",
        "RO/2026_0101_130000_0003F.MP4"},
       {"Movie/2026_0101_120000_0001F.MP4 front [Movie/2026_0101_120001_0001R.MP4] G0 12:00:00 0",
        "Movie/2026_0101_120100_0002F.MP4 front [Movie/2026_0101_120100_0002R.MP4] G0 12:01:00 0",
        "RO/2026_0101_130000_0003F.MP4 front [] G1 13:00:00 1"}},
      {"mode and channel letters",
       {"20260101_120000_NF.mp4", "20260101_120000_NR.mp4", "20260101_120100_EF.mp4",
        "20260101_120100_ER.mp4", "20260101_120100_NR.mp4"},
       {"20260101_120000_NF.mp4 front [20260101_120000_NR.mp4] G0 12:00:00 0",
        "20260101_120100_EF.mp4 front [20260101_120100_ER.mp4] G0 12:01:00 1",
        "20260101_120100_NR.mp4 rear [] G1 12:01:00 0"}},
      {"mode prefix, channel folders",
       {"Front/NO20260101-120000-000001F.MP4", "Rear/NO20260101-120000-000001R.MP4",
        "Front/EV20260101-120100-000002F.MP4"},
       {"Front/NO20260101-120000-000001F.MP4 front [Rear/NO20260101-120000-000001R.MP4] G0 "
        "12:00:00 0",
        "Front/EV20260101-120100-000002F.MP4 front [] G0 12:01:00 1"}},
      {"mode words and mode folders",
       {"cont_rec/REC_2026_01_01_12_00_00_F.MP4", "cont_rec/REC_2026_01_01_12_00_00_R.MP4",
        "evt_rec/EVT_2026_01_01_12_01_00_F.MP4"},
       {"cont_rec/REC_2026_01_01_12_00_00_F.MP4 front [cont_rec/REC_2026_01_01_12_00_00_R.MP4] "
        "G0 12:00:00 0",
        "evt_rec/EVT_2026_01_01_12_01_00_F.MP4 front [] G0 12:01:00 1"}},
      {"two-letter channels, protected folder",
       {"260101_120000_001_FH.MP4", "260101_120000_001_RH.MP4",
        "Protected/260101_120500_002_FH.MP4"},
       {"260101_120000_001_FH.MP4 front [260101_120000_001_RH.MP4] G0 12:00:00 0",
        "Protected/260101_120500_002_FH.MP4 front [] G1 12:05:00 1"}},
      {"three channels A/B/C",
       {"20260101_120000_C.MP4", "20260101_120000_B.MP4", "20260101_120000_A.MP4"},
       {"20260101_120000_A.MP4 front [20260101_120000_B.MP4,20260101_120000_C.MP4] G0 12:00:00 "
        "0"}},
      {"a phone: one channel, no telemetry",
       {"VID_20260101_120000.mp4", "VID_20260101_120100.mp4"},
       {"VID_20260101_120000.mp4 - [] G0 12:00:00 0",
        "VID_20260101_120100.mp4 - [] G0 12:01:00 0"}},
  };
  for (const Card& card : cards) {
    SCOPED_TRACE(card.family);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    for (const std::string& f : card.files) Write(f);
    ASSERT_EQ(library.Open(dir.path(), ""), 1);
    EXPECT_EQ(Rows(), card.rows);
    EXPECT_EQ(library.GetScanReport().skipped + library.GetScanReport().damaged, 0);
  }
}

TEST_F(CardTest, StartsWithoutANameTimeComeFromTheFileTime) {
  // Chapters of one long recording: the file times follow on, so they are one trip.
  const int64_t t0 = LocalTimeToTime(2026, 1, 1, 12, 0, 0);
  for (int i = 0; i < 3; ++i) {
    const std::string name = "GX0" + std::to_string(i + 1) + "0001.MP4";
    Write(name, false);
    const struct utimbuf times { t0 + i * 60, t0 + i * 60 };
    ASSERT_EQ(::utime((dir / name).c_str(), &times), 0);
  }
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"GX010001.MP4 - [] G0 12:00:00 0",
                                              "GX020001.MP4 - [] G0 12:01:00 0",
                                              "GX030001.MP4 - [] G0 12:02:00 0"}));
  EXPECT_EQ(library.GetFiles()[0].startSource, StartSource::FileTime);
  EXPECT_EQ(library.GetFiles()[0].llStartMs, t0 * 1000);
}

// A recording of another camera with no clock of the camera's own: the container's creation
// time when it is plausible, else the name, else the file time.
TEST_F(CardTest, StartsFromTheContainerTheNameOrTheFileTime) {
  constexpr uint64_t kFrom1904 = 2082844800;
  const int64_t created = 1767240000;  // 2026-01-01 04:00:00 UTC
  const auto write = [&](const std::string& name, uint64_t creation1904) {
    Bytes mvhd;
    mvhd.Be32(0).Be32(static_cast<uint32_t>(creation1904)).Be32(0).Be32(1000).Be32(60000);
    mvhd.Zeros(80);
    WriteBytes(dir / name, Ftyp() +
                               Box("moov", Box("mvhd", mvhd) + VideoTrak(1280, 720, 1000, 60000)) +
                               Box("mdat", Bytes().Zeros(64)));
  };
  write("clip.mp4", created + kFrom1904);
  write("VID_20260101_130000.mp4", 0);  // 1904: no time
  write("unset.mp4", kFrom1904);        // 1970: no time
  write("ahead.mp4", static_cast<uint64_t>(std::time(nullptr)) + 5 * 86400 + kFrom1904);
  const struct utimbuf old { created + 7200, created + 7200 };
  for (const char* name : {"unset.mp4", "ahead.mp4"})
    ASSERT_EQ(::utime((dir / name).c_str(), &old), 0);

  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetFileCount(), 4);
  struct Expect {
    const char* name;
    int64_t startS;
    StartSource source;
  };
  const Expect expected[] = {
      {"clip.mp4", created, StartSource::Container},
      {"VID_20260101_130000.mp4", created + 3600, StartSource::FileName},  // 13:00 at UTC+8
      {"ahead.mp4", created + 7200, StartSource::FileTime},
      {"unset.mp4", created + 7200, StartSource::FileTime},
  };
  for (int i = 0; i < 4; ++i) {
    const _IMAGEFILES& f = library.GetFiles()[i];
    SCOPED_TRACE(f.strFileName);
    EXPECT_EQ(f.strFileName, expected[i].name);
    EXPECT_EQ(f.info.tmBegin, expected[i].startS);
    EXPECT_EQ(f.startSource, expected[i].source);
    EXPECT_FALSE(f.IsDamaged());
    EXPECT_EQ(f.strTelemetry, "none");
  }
}

TEST_F(CardTest, TelemetryComesFromTheFrontOrTheFirstChannelThatHasAny) {
  Write("20260101_120000_NF.mp4", false);
  Write("20260101_120000_NR.mp4", true);
  Write("20260101_120100_NF.mp4", true);
  Write("20260101_120100_NR.mp4", true);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetFileCount(), 2);
  std::string path, name;
  VideoFileInfo info{};
  ASSERT_TRUE(library.GetTelemetrySource(0, path, name, info));
  EXPECT_EQ(path, dir / "20260101_120000_NR.mp4");
  EXPECT_EQ(name, "20260101_120000_NR.mp4");
  EXPECT_GT(info.uiGpsSize, 0u);
  ASSERT_TRUE(library.GetTelemetrySource(1, path, name, info));
  EXPECT_EQ(path, dir / "20260101_120100_NF.mp4");
  EXPECT_EQ(library.GetChannelPaths(1), std::vector<std::string>{dir / "20260101_120100_NR.mp4"});
  EXPECT_FALSE(library.GetTelemetrySource(2, path, name, info));

  // The exports read the track where it is.
  std::vector<TelemetryFix> fixes;
  std::string error;
  ASSERT_EQ(library.ReadGpsFixes(0, fixes, error), 1) << error;
  EXPECT_EQ(fixes.size(), 1u);
  // So do the incident search and the clips (through the same read), with the front's own
  // length and lock on the trip's timeline.
  RecordingTelemetry t;
  ASSERT_TRUE(ReadRecordingTelemetry(library, 0, t, error)) << error;
  EXPECT_EQ(t.fixes.size(), 1u);
  EXPECT_EQ(t.uiDurationMs, library.GetFiles()[0].info.uiDurationMs);
  ASSERT_TRUE(ReadRecordingTelemetry(library.GetFiles()[0], library.GetFilePath(0), t, error));
  EXPECT_EQ(t.fixes.size(), 1u);
}

TEST_F(CardTest, FileOperationsTakeEveryChannelOfATrip) {
  Write("Movie/2026_0101_120000_0001F.MP4");
  Write("Movie/2026_0101_120000_0001R.MP4");
  Write("RO/2026_0101_130000_0002F.MP4");
  ::chmod((dir / "Movie/2026_0101_120000_0001R.MP4").c_str(), 0444);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetFileCount(), 2);
  EXPECT_EQ(library.GetFiles()[0].byFlags, kFlagReadOnly) << "the rear's manual lock shows";
  EXPECT_EQ(library.GetFiles()[1].byFlags, kFlagEvent);

  TempDir copies;
  views.groups.Tick({0, 1});
  ASSERT_EQ(library.CopyCheckedFiles(copies.path()), 1);
  for (const char* rel : {"Movie/2026_0101_120000_0001F.MP4", "Movie/2026_0101_120000_0001R.MP4",
                          "RO/2026_0101_130000_0002F.MP4"})
    EXPECT_TRUE(fs::exists(copies / rel)) << rel;

  // The rear is unlocked with its front; the camera's locked folder cannot be undone by a
  // rename and is reported, the file left as it is.
  ASSERT_EQ(library.UnlockCheckedFiles(), 1);
  EXPECT_EQ(library.GetFiles()[0].byFlags, 0);
  EXPECT_EQ(::access((dir / "Movie/2026_0101_120000_0001R.MP4").c_str(), W_OK), 0);
  EXPECT_EQ(library.GetFiles()[1].byFlags, kFlagEvent);
  EXPECT_TRUE(fs::exists(dir / "RO/2026_0101_130000_0002F.MP4"));
  ASSERT_EQ(views.main.messages.size(), 1u);
  EXPECT_NE(views.main.messages[0].text.find(dir / "RO/2026_0101_130000_0002F.MP4"),
            std::string::npos);

  // To the trash, the rear with its front.
  TempDir data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  views.groups.checked.clear();
  views.groups.Tick({0});
  ASSERT_EQ(library.TrashCheckedFiles(), 1);
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(fs::exists(dir / "Movie/2026_0101_120000_0001F.MP4"));
  EXPECT_FALSE(fs::exists(dir / "Movie/2026_0101_120000_0001R.MP4"));
  EXPECT_TRUE(fs::exists(data / "Trash/files/2026_0101_120000_0001R.MP4"));
  EXPECT_TRUE(fs::exists(data / "Trash/files/2026_0101_120000_0001F.MP4"));
  ASSERT_EQ(library.GetFileCount(), 1);

  // For good, when the channel cannot go, the moment stays listed with it.
  Write("Movie/2026_0101_140000_0004F.MP4");
  Write("Elsewhere/2026_0101_140000_0004R.MP4");
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetFileCount(), 2);
  ASSERT_EQ(library.GetChannelPaths(1).size(), 1u);
  ::chmod((dir / "Elsewhere").c_str(), 0555);
  views.groups.checked.clear();
  views.groups.Tick({1});
  ASSERT_EQ(library.DeleteCheckedFiles(), 1);
  ::chmod((dir / "Elsewhere").c_str(), 0755);
  if (::geteuid() != 0) {
    EXPECT_TRUE(fs::exists(dir / "Movie/2026_0101_140000_0004F.MP4"));
    ASSERT_EQ(library.GetFileCount(), 2);
    EXPECT_EQ(library.GetChannelPaths(1).size(), 1u);
  }
}

TEST_F(CardTest, DamagedRecordingsAreListedWithTheReason) {
  // The card of a power cut: a recording cut short, an empty one, noise under a recording's
  // name; and one whose picture is fine but whose telemetry block is broken.
  ScopedTimeZone utc("UTC0");
  const int64_t t0 = LocalTimeToTime(2026, 1, 1, 12, 0, 0);
  RecordingSpec cutShort;
  cutShort.mediaBytes = 200000;
  WriteRecording(dir / "DCIM/FILE0001.MP4", t0, 60000, cutShort);
  ASSERT_EQ(::truncate((dir / "DCIM/FILE0001.MP4").c_str(), 150000), 0);
  WriteBytes(dir / "DCIM/FILE0002.MP4", Bytes());
  Bytes noise;
  for (int i = 0; i < 5000; ++i) noise.U8(static_cast<uint8_t>(i * 2654435761u >> 13));
  WriteBytes(dir / "DCIM/FILE0003.MP4", noise);
  WriteRecording(dir / "DCIM/FILE0004.MP4", t0 + 180);
  RecordingSpec broken;
  broken.fixes = {MakeFix(25.05, 121.5, 30, 40, 90, true, {}, /*trailer=*/false)};
  WriteRecording(dir / "DCIM/FILE0005.MP4", t0 + 240, 60000, broken);
  WriteBytes(dir / "DCIM/NOTES.TXT", Bytes{'x'});
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "DCIM/FILE000" + std::to_string(i) + ".MP4";
    const struct utimbuf times { t0 + 60 * i, t0 + 60 * i };
    ASSERT_EQ(::utime((dir / name).c_str(), &times), 0);
  }

  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  struct Row {
    const char* name;
    DamageReason damage;
    bool telemetryDamaged;
  };
  const Row expected[] = {{"FILE0001.MP4", DamageReason::CutShort, false},
                          {"FILE0002.MP4", DamageReason::Empty, false},
                          {"FILE0003.MP4", DamageReason::NotARecording, false},
                          {"FILE0004.MP4", DamageReason::None, false},
                          {"FILE0005.MP4", DamageReason::None, true}};
  ASSERT_EQ(library.GetFileCount(), 5);
  ASSERT_EQ(views.files.rows.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const _IMAGEFILES& f = library.GetFiles()[i];
    SCOPED_TRACE(f.strFileName);
    EXPECT_EQ(f.strFileName, expected[i].name);
    EXPECT_EQ(f.damage, expected[i].damage);
    EXPECT_EQ(f.bTelemetryDamaged, expected[i].telemetryDamaged);
    EXPECT_EQ((views.files.rows[i].flags & kFlagDamaged) != 0, f.IsDamaged());
  }
  // The damaged file keeps its size for the lists; the broken telemetry is not read.
  EXPECT_EQ(library.GetFiles()[0].info.ullFileSize, 150000u);
  EXPECT_EQ(library.GetFiles()[4].info.uiGpsSize, 0u);
  EXPECT_EQ(library.LoadFileData(4), 1);
  EXPECT_TRUE(library.GetGpsInfo().empty());

  const ScanReport& report = library.GetScanReport();
  EXPECT_EQ(report.examined, 6);
  EXPECT_EQ(report.damaged, 3);
  EXPECT_EQ(report.skipped, 1);

  // The file list gets the reason as a note and greys the damaged rows.
  struct NoteList : FakeFileList {
    void SetRowNote(int row, const std::string& note, bool greyed) override {
      notes.push_back(std::to_string(row) + (greyed ? " greyed " : " ") + note);
    }
    std::vector<std::string> notes;
  } list;
  CVideoMountMgr other;
  other.Init(nullptr, &list, nullptr);
  ASSERT_EQ(other.Open(dir.path(), ""), 1);
  EXPECT_EQ(list.notes, (std::vector<std::string>{
                            "0 greyed Damaged: the recording is cut short or broken",
                            "1 greyed Damaged: the file is empty",
                            "2 greyed Damaged: the file is not a recording",
                            "4 The telemetry of this recording is damaged; it plays without map, "
                            "speed and chart."}));

  // Playing on never lands on a damaged recording.
  ASSERT_EQ(library.SelectFile(3), 1);
  EXPECT_EQ(library.GetNextFile(), 4);
  ASSERT_EQ(library.SelectFile(0), 1);
  EXPECT_EQ(library.GetNextFile(), 3);
}

TEST_F(CardTest, ARecordingIsFoundByItsContentWhateverItsName) {
  Write("clip.bin");
  Write("DCIM/drive");
  WriteBytes(dir / "DCIM/photo.jpg", Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F'});
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  std::vector<std::string> names;
  for (const auto& f : library.GetFiles()) names.push_back(f.strSubFolder + f.strFileName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DCIM/drive", "clip.bin"}));
  EXPECT_EQ(library.GetScanReport().skipped, 1);
  EXPECT_EQ(library.GetScanReport().firstName, "DCIM/photo.jpg");
  EXPECT_EQ(library.GetScanReport().firstReason, DamageReason::NotARecording);
}

}  // namespace
