// SPDX-License-Identifier: GPL-3.0-or-later
// The recording library: naming rule, opening a card or a file, sorting, grouping into trips,
// the list rows and the current recording.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "core/library/positionsync.h"
#include "core/library/videomountmgr.h"
#include "core/recording/timeutil.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "tracecapture.h"

using namespace tarvik::test;

namespace {

// Exercises CVideoMountMgr against small recordings written into a temporary folder, so scanning,
// sorting and trip grouping run on real files and file modes. SetUp attaches the fake views before
// any test calls Open, which is how rows, highlights, scan counts and messages end up in them for
// checking. A test writes its files first, then opens the folder or one file, then compares the
// library's files, groups and nodes with the view rows by index. The naming rule, path joining,
// continuation check and row texts are tested directly, without a fixture.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { views.Attach(library); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& f : library.GetFiles()) names.push_back(f.strFileName);
    return names;
  }
  std::vector<std::vector<std::string>> Trips() const { return TripFileNames(library); }

  // Must stay above t0: members are initialised in declaration order, and t0 converts a local time
  // that depends on this zone. In POSIX notation CST-8 lies eight hours east of UTC and has no
  // summer time.
  ScopedTimeZone zone{"CST-8"};
  TempDir dir;
  FakeViews views;
  // Declared after the views so that it is destroyed before them; it holds on to them from SetUp
  // onwards.
  CVideoMountMgr library;
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

TEST(NamingRule, FollowsTheCameraNames) {
  struct Case {
    const char* name;
    bool valid;
    bool event;
  };
  // The rows pin down four leading characters followed by four digits, with a capital G in fourth
  // place marking an event. EVNG0007_extra.MP4 passes because text may follow the digits, while
  // FILE000.MP4 has a dot where the fourth digit belongs.
  const Case cases[] = {
      {"MOVI0001.AVI", true, false},
      {"FILE0123.MOV", true, false},
      {"EVNG0007_extra.MP4", true, true},
      {"AB0001.MP4", false, false},      // digits must start at the fifth character
      {"MOVIE001.MOV", false, false},    // fifth character not a digit
      {"FILE0001_1.AVI", false, false},  // AVI names are exactly 12 characters
      {"MOVI0001_A.AVI", false, false},
      {"MOVI0001_A.MP4", true, false},
      {"FILE0001_1.avi", true, false},  // the AVI length rule is case-sensitive
      {"-_aZ0000", true, false},
      {"FI.E0001.MP4", false, false},
      {"FILE000.MP4", false, false},
      {"XYZG001", false, true},  // the event letter is reported even for an invalid name
      {"XYZG0001.MOV", true, true},
      {"xyzg0001.MOV", true, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    // Both outputs start at the opposite of the expected value, so the checks pass only if the
    // call writes them, even when it rejects the name.
    bool event = !c.event;
    bool readOnly = true;
    // The folder does not exist, which shows that the name alone decides validity and that an
    // absent file counts as not read-only.
    EXPECT_EQ(CVideoMountMgr::IsValidFileName("/nonexistent", c.name, event, readOnly), c.valid)
        << c.name;
    EXPECT_EQ(event, c.event) << c.name;
    EXPECT_FALSE(readOnly) << c.name;
  }
}

TEST(NamingRule, ReportsAReadOnlyFile) {
  TempDir dir;
  WriteBytes(dir / "FILE0001.MP4", Bytes{1});
  bool event = false, readOnly = false;
  ASSERT_TRUE(CVideoMountMgr::IsValidFileName(dir.path(), "FILE0001.MP4", event, readOnly));
  EXPECT_FALSE(readOnly);
  ::chmod((dir / "FILE0001.MP4").c_str(), 0444);
  // The folder is passed with a trailing slash this time and without one above; both forms must
  // reach the same file.
  ASSERT_TRUE(CVideoMountMgr::IsValidFileName(dir.path() + "/", "FILE0001.MP4", event, readOnly));
  EXPECT_TRUE(readOnly);
}

TEST(JoinPathTest, NeverDoublesASeparator) {
  EXPECT_EQ(JoinPath("/media/card/", "DCIM/100MEDIA/"), "/media/card/DCIM/100MEDIA/");
  EXPECT_EQ(JoinPath("/media/card", "FILE0001.MP4"), "/media/card/FILE0001.MP4");
  EXPECT_EQ(JoinPath("DCIM/100MEDIA/", "FILE0001.MP4"), "DCIM/100MEDIA/FILE0001.MP4");
  // An empty folder adds no separator, otherwise a relative name would turn into an absolute path.
  EXPECT_EQ(JoinPath("", "FILE0001.MP4"), "FILE0001.MP4");
  EXPECT_EQ(JoinPath("/media/card/", ""), "/media/card/");
  EXPECT_EQ(JoinPath("/", "FILE0001.MP4"), "/FILE0001.MP4");
}

TEST_F(LibraryTest, OpensACardTreeSkippingWhatIsNotARecording) {
  WriteRecording(dir / "DCIM/100MEDIA/FILE0002.MP4", t0 + 60);
  WriteRecording(dir / "DCIM/100MEDIA/FILE0001.MOV", t0);
  WriteRecording(dir / "DCIM/MOVI0003.AVI", t0 + 120);
  WriteRecording(dir / "DCIM/100MEDIA/NOTE.MP4", t0 + 180);  // any name: read by its content
  WriteBytes(dir / "DCIM/100MEDIA/FILE0004.MP4", Bytes().Zeros(64));  // listed, damaged
  WriteBytes(dir / "DCIM/100MEDIA/INFO.TXT", Bytes{'x'});             // not a recording
  // A clip's track and table follow the camera's naming rule but are no recordings.
  WriteBytes(dir / "DCIM/100MEDIA/FILE0003_2025_04_05_10-00-00_CLIP.GPX", Bytes{'<', 'g'});
  WriteBytes(dir / "DCIM/100MEDIA/FILE0003_2025_04_05_10-00-00_CLIP.CSV", Bytes{'c', ','});
  WriteRecording(dir / ".hidden/FILE0005.MP4", t0 + 240);  // hidden folder

  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"FILE0001.MOV", "FILE0002.MP4", "MOVI0003.AVI",
                                               "NOTE.MP4", "FILE0004.MP4"}));
  EXPECT_EQ(library.GetFiles()[4].damage, DamageReason::NotARecording);
  const auto& first = library.GetFiles()[0];
  EXPECT_EQ(first.strRoot, dir.path() + "/");
  EXPECT_EQ(first.strSubFolder, "DCIM/100MEDIA/");
  EXPECT_EQ(library.GetFilePath(0), dir.path() + "/DCIM/100MEDIA/FILE0001.MOV");
  EXPECT_EQ(library.GetFilePath(2), dir.path() + "/DCIM/MOVI0003.AVI");
  EXPECT_EQ(library.GetFilePath(5), "");
  ASSERT_EQ(views.files.rows.size(), 5u);
  EXPECT_EQ(views.files.rows[0].folder, dir.path() + "/DCIM/100MEDIA/");
  EXPECT_EQ(views.files.rows[4].flags, kFlagDamaged);
  // Every file examined is counted, folders are not.
  EXPECT_EQ(views.scan.counts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(library.GetScanReport().damaged, 1);
  EXPECT_EQ(library.GetScanReport().skipped, 3);
  EXPECT_EQ(views.main.messages.size(), 0u);
}

TEST_F(LibraryTest, MissingFolderOrFileLeavesTheLibraryEmpty) {
  WriteRecording(dir / "FILE0001.MP4", t0);
  // A successful open comes first, so the failed one below has to clear the old recording and its
  // row.
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetFileCount(), 1);

  TraceCapture trace;
  EXPECT_EQ(library.Open(dir / "missing", ""), 0);
  EXPECT_EQ(library.GetFileCount(), 0);
  EXPECT_TRUE(views.files.rows.empty());
  EXPECT_TRUE(trace.Contains("File is not exist\n"));

  // Cleared so that the message of the first failure cannot satisfy the second check.
  trace.Clear();
  EXPECT_EQ(library.Open(dir.path(), "FILE0009.MP4"), 0);
  EXPECT_TRUE(trace.Contains("File is not exist\n"));
  EXPECT_EQ(library.GetFileCount(), 0);
}

TEST_F(LibraryTest, FolderWithoutRecordingsOpensEmpty) {
  WriteBytes(dir / "readme.txt", Bytes{'h', 'i'});
  // An existing folder without recordings still opens with 1, whereas a missing folder gives 0.
  EXPECT_EQ(library.Open(dir.path(), ""), 1);
  EXPECT_EQ(library.GetFileCount(), 0);
  EXPECT_TRUE(library.GetGroups().empty());
  EXPECT_EQ(library.GetCurrentFile(), -1);
}

TEST_F(LibraryTest, SingleFileIsAcceptedWhateverItsName) {
  WriteRecording(dir / "my drive.mp4", t0);
  ASSERT_EQ(library.Open(dir.path(), "my drive.mp4"), 1);
  ASSERT_EQ(library.GetFileCount(), 1);
  // A single file keeps the root as passed, without the slash that a folder scan appends, so the
  // path has to be joined with a separator.
  EXPECT_EQ(library.GetFiles()[0].strRoot, dir.path());
  EXPECT_EQ(library.GetFiles()[0].strSubFolder, "");
  EXPECT_EQ(library.GetFilePath(0), dir / "my drive.mp4");
  EXPECT_EQ(views.files.rows[0].folder, dir.path());
}

TEST_F(LibraryTest, SingleFileTheReaderRejectsIsReported) {
  WriteBytes(dir / "FILE0001.MP4", Bytes().Zeros(100));
  // The result is 1 although nothing was loaded; callers have to look at the file count to notice
  // the rejection.
  EXPECT_EQ(library.Open(dir.path(), "FILE0001.MP4"), 1);
  EXPECT_EQ(library.GetFileCount(), 0);
  ASSERT_EQ(views.main.messages.size(), 1u);
  EXPECT_EQ(views.main.messages[0].text, "The file has no GPS information and cannot be played");
  EXPECT_EQ(views.main.messages[0].caption, "Warning");
  EXPECT_EQ(views.main.messages[0].buttons, MsgBoxButtons::Ok);
}

TEST_F(LibraryTest, FlagsComeFromTheNameAndTheFileMode) {
  // Each case alone as a single file and inside a folder scan.
  struct Case {
    const char* name;
    bool readOnly;
    // Bit 0 marks an event recording and bit 1 a read-only file, so 3 means both.
    uint8_t flags;
  };
  const Case cases[] = {
      {"FILE0001.MOV", false, 0},
      {"XYZG0001.MOV", false, 1},
      {"FILE0002.MOV", true, 2},
      {"XYZG0002.MOV", true, 3},
  };
  int64_t start = t0;
  for (const Case& c : cases) {
    // Starts rise by ten minutes per case, so the final folder scan sorts the files in table order
    // and index i matches cases[i]. Sorting by name would not give that order.
    WriteRecording(dir / c.name, start += 600);
    if (c.readOnly) ::chmod((dir / c.name).c_str(), 0444);
    ASSERT_EQ(library.Open(dir.path(), c.name), 1);
    ASSERT_EQ(library.GetFileCount(), 1) << c.name;
    EXPECT_EQ(library.GetFiles()[0].byFlags, c.flags) << c.name;
    EXPECT_EQ(views.files.rows.at(0).flags, c.flags) << c.name;
  }
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetFileCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(library.GetFiles()[i].byFlags, cases[i].flags) << cases[i].name;
    EXPECT_EQ(views.files.rows[i].flags, cases[i].flags) << cases[i].name;
  }
}

TEST(Continuation, AllowsTwoSecondsEitherWay) {
  struct Case {
    int64_t startAfterEnd;
    bool continues;
  };
  const Case cases[] = {{-3, false}, {-2, true}, {0, true}, {2, true}, {3, false}};
  _IMAGEFILES previous, current;
  previous.info.tmBegin = 1391198400;
  previous.info.tsDuration = 60;
  for (const Case& c : cases) {
    // The offset counts from the end of the previous recording, its start plus 60 s. With -2 the
    // current one starts 58 s after the previous start, an overlap that is still accepted.
    current.info.tmBegin = previous.info.tmBegin + 60 + c.startAfterEnd;
    EXPECT_EQ(CVideoMountMgr::IsContinuation(previous, current), c.continues) << c.startAfterEnd;
  }
}

TEST_F(LibraryTest, GroupsTripsAndFillsBothLists) {
  // E has no start time; A-B follow on 2 s late, C starts 3 s after B ends, D overlaps C by
  // 2 s. C is an event recording and D is read-only, so their trip carries both padlocks.
  WriteRecording(dir / "DCIM/FILE0001.MP4", t0, 60000);        // A
  WriteRecording(dir / "DCIM/FILE0002.MP4", t0 + 62, 61500);   // B, ends t0 + 123
  WriteRecording(dir / "DCIM/FILG0003.MP4", t0 + 126, 30000);  // C, ends t0 + 156
  WriteRecording(dir / "DCIM/FILE0004.MP4", t0 + 154, 1048);   // D
  WriteRecording(dir / "DCIM/FILE0005.MP4", 0, 5000);          // E
  ::chmod((dir / "DCIM/FILE0004.MP4").c_str(), 0444);
  // Nor does E's file time say anything: it is that of a clock that was never set.
  const struct utimbuf epoch {};
  ::utime((dir / "DCIM/FILE0005.MP4").c_str(), &epoch);

  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  EXPECT_EQ(Trips(), (std::vector<std::vector<std::string>>{{"FILE0005.MP4"},
                                                            {"FILE0001.MP4", "FILE0002.MP4"},
                                                            {"FILG0003.MP4", "FILE0004.MP4"}}));

  const auto& groups = library.GetGroups();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1].iGroup, 1);
  EXPECT_EQ(groups[1].iFirstFile, 1);
  EXPECT_EQ(groups[1].llTotalMs, 121500u);
  EXPECT_EQ(groups[1].llTotalSize,
            library.GetFiles()[1].info.ullFileSize + library.GetFiles()[2].info.ullFileSize);
  EXPECT_EQ(groups[1].byFlags, 0);
  EXPECT_EQ(groups[2].byFlags, 3);

  const auto& nodes = library.GetNodes();
  ASSERT_EQ(nodes.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(nodes[i].iFile, i);
  EXPECT_EQ(nodes[4].iGroup, 2);
  EXPECT_EQ(nodes[4].iIndexInGroup, 1);

  ASSERT_EQ(views.groups.rows.size(), 3u);
  EXPECT_EQ(views.groups.rows[2].Texts(),
            (GroupRowText{"G2", "FHD", "2014-02-01 04:02:06", " 31 s ", " 0 MB"}));
  EXPECT_EQ(views.groups.rows[2].flags, 3);
  ASSERT_EQ(views.files.rows.size(), 5u);
  EXPECT_EQ(views.files.rows[2].Texts(), (FileRowText{"G1-1", "FILE0002.MP4", "04:01:02",
                                                      "04:02:03", " 0 MB", dir.path() + "/DCIM/"}));
  EXPECT_EQ(views.files.rows[4].flags, 2);
}

// The files are written in reverse of the expected order. The folder counts before the name, so
// A/FILE0002.MP4 precedes B/FILE0001.MP4.
TEST_F(LibraryTest, EqualStartTimesAreOrderedByPath) {
  WriteRecording(dir / "B/FILE0001.MP4", t0);
  WriteRecording(dir / "A/FILE0002.MP4", t0);
  WriteRecording(dir / "A/FILE0001.MP4", t0);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  std::vector<std::string> paths;
  for (int i = 0; i < library.GetFileCount(); ++i) paths.push_back(library.GetFilePath(i));
  EXPECT_EQ(paths, (std::vector<std::string>{dir / "A/FILE0001.MP4", dir / "A/FILE0002.MP4",
                                             dir / "B/FILE0001.MP4"}));
}

TEST(RowTexts, FormatAsTheListsShowThem) {
  ScopedTimeZone zone("CST-8");
  const int64_t ten = LocalTimeToTime(2014, 2, 1, 10, 0, 0);
  // Both values sit one unit below a step and are cut, not rounded: 59999 ms show as 59 s, and one
  // byte less than 1048576 shows as 0 MB.
  EXPECT_EQ(GroupRowTexts(0, "FHD", ten, 59999, 1048575),
            (GroupRowText{"G0", "FHD", "2014-02-01 10:00:00", " 59 s ", " 0 MB"}));
  EXPECT_EQ(GroupRowTexts(12, "1280x960", ten, 3600000, 1048576),
            (GroupRowText{"G12", "1280x960", "2014-02-01 10:00:00", " 3600 s ", " 1 MB"}));
  EXPECT_EQ(FileRowTexts(0, 0, "/card/DCIM/", "FILE0001.MP4", ten, 59999, 5u << 20),
            (FileRowText{"G0-0", "FILE0001.MP4", "10:00:00", "10:00:59", " 5 MB", "/card/DCIM/"}));
  // The recording starts at 09:59:59 the next day and ends two seconds later; file rows carry
  // times without a date.
  EXPECT_EQ(FileRowTexts(1, 2, "/card/", "FILE0003.MP4", ten + 86399, 2000, 0),
            (FileRowText{"G1-2", "FILE0003.MP4", "09:59:59", "10:00:01", " 0 MB", "/card/"}));
}

TEST_F(LibraryTest, CurrentRecordingIsMarkedInBothLists) {
  for (int i = 0; i < 3; ++i)
    WriteRecording(dir / ("FILE000" + std::to_string(i) + ".MP4"), t0 + i * 61);
  // The starts 0, 61 and 122 s chain into one trip; this one at 1000 s is far beyond the tolerance
  // and opens the second.
  WriteRecording(dir / "FILE0009.MP4", t0 + 1000);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ASSERT_EQ(library.GetGroups().size(), 2u);
  EXPECT_EQ(library.GetCurrentFile(), -1);
  EXPECT_EQ(library.GetNextFile(), -1);
  int w = 0, h = 0;
  // Without a current recording there is no resolution to report, so the call returns 0.
  EXPECT_EQ(library.GetResolution(w, h), 0);

  ASSERT_EQ(library.SelectFile(3), 1);
  EXPECT_EQ(library.GetCurrentGroup(), 1);
  EXPECT_EQ(views.groups.highlighted, (std::set<int>{1}));
  EXPECT_EQ(views.files.highlighted, (std::set<int>{3}));
  EXPECT_EQ(views.files.ensuredVisible.back(), 3);
  EXPECT_EQ(library.GetNextFile(), -1);
  EXPECT_EQ(library.GetResolution(w, h), 1);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);

  ASSERT_EQ(library.SelectGroupFile(0, 2), 1);
  EXPECT_EQ(library.GetCurrentFile(), 2);
  // The next file runs through the whole library: after the last recording of trip 0 comes file 3,
  // the first of trip 1.
  EXPECT_EQ(library.GetNextFile(), 3);
  // The sets are compared whole, so the marks of the earlier selection must be gone as well.
  EXPECT_EQ(views.groups.highlighted, (std::set<int>{0}));
  EXPECT_EQ(views.files.highlighted, (std::set<int>{2}));
  EXPECT_EQ(library.GetCurrentFilePath(), dir / "FILE0002.MP4");

  // Out of range: refused, nothing changes.
  const size_t scrolled = views.files.ensuredVisible.size();
  // Trip 0 holds three recordings. File 3 exists in the library, but an index past the end of a
  // trip must not spill into the next one.
  EXPECT_EQ(library.SelectGroupFile(0, 3), 0);
  EXPECT_EQ(library.SelectGroupFile(2, 0), 0);
  EXPECT_EQ(library.SelectGroupFile(0, -1), 0);
  EXPECT_EQ(library.SelectFile(4), 0);
  EXPECT_EQ(library.SelectFile(-1), 0);
  EXPECT_EQ(library.GetCurrentFile(), 2);
  EXPECT_EQ(library.GetCurrentGroup(), 0);
  EXPECT_EQ(views.files.highlighted, (std::set<int>{2}));
  // A refused selection must not scroll the list either.
  EXPECT_EQ(views.files.ensuredVisible.size(), scrolled);
}

TEST_F(LibraryTest, TicksAreReadFromTheGroupList) {
  WriteRecording(dir / "FILE0001.MP4", t0);
  WriteRecording(dir / "FILE0002.MP4", t0 + 1000);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  EXPECT_EQ(library.UpdateGroupChecks(), 0);
  // The tick is made in the view, and UpdateGroupChecks runs before bChecked is read, as that call
  // carries it into the groups.
  views.groups.Tick({1});
  EXPECT_EQ(library.UpdateGroupChecks(), 1);
  EXPECT_EQ(library.GetGroups()[0].bChecked, 0);
  EXPECT_EQ(library.GetGroups()[1].bChecked, 1);
}

TEST_F(LibraryTest, WorksWithNoViewsAttached) {
  CVideoMountMgr bare;
  bare.Init(nullptr, nullptr, nullptr);
  CPositionSync sync(bare);  // with no observers
  WriteRecording(dir / "FILE0001.MP4", t0);
  WriteBytes(dir / "FILE0002.MP4", Bytes().Zeros(10));
  ASSERT_EQ(bare.Open(dir.path(), ""), 1);
  EXPECT_EQ(bare.Open(dir.path(), "FILE0002.MP4"), 1);  // rejected, and nobody to tell
  EXPECT_EQ(bare.Open(dir.path(), "FILE0001.MP4"), 1);
  EXPECT_EQ(bare.SelectFile(0), 1);
  EXPECT_EQ(bare.UpdateGroupChecks(), 0);
  EXPECT_EQ(bare.LoadFileData(0), 1);
  EXPECT_EQ(sync.SyncToTime(0, true, true), 1);
  EXPECT_EQ(sync.DrawDrivenPath(1000), 1);
}

}  // namespace
