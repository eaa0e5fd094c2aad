// SPDX-License-Identifier: GPL-3.0-or-later
// Delete, unlock and copy of ticked trips and the KML export, with the failures that must
// never cost a recording.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/library/fileoperations.h"
#include "core/library/videomountmgr.h"
#include "core/recording/timeutil.h"
#include "core/settings/appsetting.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

// Names in a folder, hidden ones included.
std::set<std::string> Listing(const std::string& folder) {
  // A set, because directory_iterator gives no fixed order. Only direct entries are listed, and a
  // folder that does not exist throws instead of giving an empty set.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Looks at the mode bit instead of trying a write, so the answer is the same for the superuser. A
// path that does not exist also gives false.
bool OwnerMayWrite(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
}

// Writes beyond limit bytes fail with EFBIG as on a full card.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    // SIGXFSZ ends the process by default. With the signal ignored, the write that passes the
    // limit returns an error that the code under test can handle.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit r = m_old;
    // Only the soft limit is lowered. An unprivileged process can raise that again up to the hard
    // limit, but could never win back a lowered hard limit.
    r.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  // The limit is lifted before the handler returns, so no write in between can meet the limit with
  // the default handler active.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int);
};

// Fixture with a card folder to read from, a target folder to write to, and a library attached to
// fake views whose rows, messages and progress the tests inspect. The order of the members
// matters, both when they are built and when they are destroyed.
class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { views.Attach(library); }

  std::string Card(const std::string& rel) const { return card / rel; }
  // ASSERT_EQ needs a function that returns void. If it fails it leaves only this helper, not the
  // test that called it.
  void Open() { ASSERT_EQ(library.Open(card.path(), ""), 1); }
  std::vector<std::vector<std::string>> Trips() const { return TripFileNames(library); }

  // Comes before t0 because members are initialised in order of declaration, and LocalTimeToTime
  // has to run with this zone already set.
  ScopedTimeZone zone{"CST-8"};
  TempDir card;
  TempDir target;
  FakeViews views;
  // Declared after views, so it is destroyed first and never outlives the views it was attached
  // to.
  CVideoMountMgr library;
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

// ---- delete ----

TEST_F(FileOpsTest, DeletingTheMiddleTripRegroupsTheRest) {
  // Starts 61 seconds apart belong to one trip, while the steps from 61 to 300 and from 361 to 600
  // each begin a new one. The trips are therefore files 1 and 2, files 3 and 4, and file 5 alone.
  WriteRecording(Card("FILE0001.MP4"), t0);
  WriteRecording(Card("FILE0002.MP4"), t0 + 61);
  WriteRecording(Card("FILE0003.MP4"), t0 + 300);
  WriteRecording(Card("FILE0004.MP4"), t0 + 361);
  WriteRecording(Card("FILE0005.MP4"), t0 + 600);
  Open();
  ASSERT_EQ(Trips().size(), 3u);

  EXPECT_EQ(library.DeleteCheckedFiles(), 0);  // nothing ticked
  EXPECT_EQ(library.GetFileCount(), 5);

  // Rows count from 0, so this is the trip with files 3 and 4.
  views.groups.Tick({1});
  EXPECT_EQ(library.DeleteCheckedFiles(), 1);
  EXPECT_EQ(Trips(), (std::vector<std::vector<std::string>>{{"FILE0001.MP4", "FILE0002.MP4"},
                                                            {"FILE0005.MP4"}}));
  EXPECT_EQ(Listing(card.path()),
            (std::set<std::string>{"FILE0001.MP4", "FILE0002.MP4", "FILE0005.MP4"}));
  ASSERT_EQ(views.groups.rows.size(), 2u);
  // The trip of FILE0005 moves up from row 2 and takes the label that belongs to its new position.
  EXPECT_EQ(views.groups.rows[1].Texts()[0], "G1");
  EXPECT_EQ(views.files.rows.size(), 3u);
  EXPECT_EQ(library.GetNodes().size(), 3u);
  // Ticks are held by row. One left on row 1 would now select FILE0005, and the next delete would
  // take a trip the user never chose.
  EXPECT_TRUE(views.groups.checked.empty());
}

TEST_F(FileOpsTest, ReadOnlyTripIsDeletedCompletely) {
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  WriteRecording(Card("DCIM/FILE0002.MP4"), t0 + 61);
  ::chmod(Card("DCIM/FILE0001.MP4").c_str(), 0444);
  ::chmod(Card("DCIM/FILE0002.MP4").c_str(), 0444);
  Open();
  views.groups.Tick({0});
  EXPECT_EQ(library.DeleteCheckedFiles(), 1);
  EXPECT_EQ(library.GetFileCount(), 0);
  // Only the recordings go. The folder itself has to remain, or Listing would throw here.
  EXPECT_TRUE(Listing(Card("DCIM")).empty());
  EXPECT_TRUE(views.groups.rows.empty());
}

TEST_F(FileOpsTest, RecordingWhoseDeleteFailsStaysLocked) {
  WriteRecording(Card("FILE0001.MP4"), t0);
  WriteRecording(Card("FILE0002.MP4"), t0 + 61);
  ::chmod(Card("FILE0002.MP4").c_str(), 0444);
  Open();
  // The second recording's name now holds a read-only folder, which no delete can remove.
  fs::remove(Card("FILE0002.MP4"));
  // The library opened the card earlier, so it still holds this entry as a read-only recording.
  fs::create_directory(Card("FILE0002.MP4"));
  ::chmod(Card("FILE0002.MP4").c_str(), 0555);

  TraceCapture trace;
  views.groups.Tick({0});
  // The result is 1 although one of the two recordings could not be removed; the failure shows in
  // the trace and in what stays in the library.
  EXPECT_EQ(library.DeleteCheckedFiles(), 1);
  EXPECT_TRUE(trace.Contains(Card("FILE0002.MP4") + " cannot be removed\n"));
  // An assertion and not an expectation, because the next lines index the first file.
  ASSERT_EQ(library.GetFileCount(), 1);
  EXPECT_EQ(library.GetFiles()[0].strFileName, "FILE0002.MP4");
  EXPECT_EQ(library.GetFiles()[0].byFlags, kFlagReadOnly);
  EXPECT_FALSE(OwnerMayWrite(Card("FILE0002.MP4")));  // the lock was put back
  EXPECT_FALSE(fs::exists(Card("FILE0001.MP4")));
  EXPECT_EQ(views.files.rows.size(), 1u);
}

// ---- delete to the trash ----

class TrashTest : public FileOpsTest {
 protected:
  void SetUp() override {
    FileOpsTest::SetUp();
    if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldData = old;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  }
  void TearDown() override {
    if (m_oldData)
      ::setenv("XDG_DATA_HOME", m_oldData->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  std::string Trashed(const std::string& name) const { return data / ("Trash/files/" + name); }
  std::string Asked(unsigned id, const std::string& count) const {
    std::string text = LoadLangString(id);
    return text.replace(text.find("%s"), 2, count);
  }

  TempDir data;
  std::optional<std::string> m_oldData;
};

TEST_F(TrashTest, TickedTripGoesToTheTrashWithWhereItCameFrom) {
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  WriteRecording(Card("DCIM/FILE0002.MP4"), t0 + 61);
  WriteRecording(Card("DCIM/FILE0003.MP4"), t0 + 600);
  // A file of the same name trashed earlier stays; the new one is numbered beside it.
  fs::create_directories(data / "Trash/files");
  fs::create_directories(data / "Trash/info");
  { std::ofstream(Trashed("FILE0001.MP4")) << "earlier"; }
  { std::ofstream(data / "Trash/info/FILE0001.MP4.trashinfo") << "[Trash Info]\n"; }
  Open();

  views.groups.Tick({0});
  views.main.answers = {MsgBoxResult::Cancel};
  EXPECT_EQ(library.TrashCheckedFiles(), 1);
  EXPECT_EQ(library.GetFileCount(), 3);

  views.groups.Tick({0});
  const std::string content = ReadFileText(Card("DCIM/FILE0002.MP4"));
  EXPECT_EQ(library.TrashCheckedFiles(), 1);
  ASSERT_EQ(views.main.messages.size(), 2u);
  EXPECT_EQ(views.main.messages[1].text, Asked(560, "2"));
  EXPECT_EQ(views.main.messages[1].buttons, MsgBoxButtons::OkCancel);
  EXPECT_EQ(Listing(Card("DCIM")), (std::set<std::string>{"FILE0003.MP4"}));
  EXPECT_EQ(ReadFileText(Trashed("FILE0002.MP4")), content);
  EXPECT_EQ(ReadFileText(Trashed("FILE0001.MP4")), "earlier");
  EXPECT_TRUE(fs::exists(Trashed("FILE0001.MP4.2")));
  const std::string info = ReadFileText(data / "Trash/info/FILE0002.MP4.trashinfo");
  const std::string folder = fs::canonical(Card("DCIM")).string();
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + folder + "/FILE0002.MP4\nDeletionDate=", 0), 0u)
      << info;
  EXPECT_EQ(Trips(), (std::vector<std::vector<std::string>>{{"FILE0003.MP4"}}));
}

// Recordings the camera locked at a knock, or the driver locked, are asked about apart.
TEST_F(TrashTest, LockedRecordingsAreAskedApart) {
  struct Case {
    MsgBoxResult answer;
    std::set<std::string> left;
  } cases[] = {
      {MsgBoxResult::Yes, {}},
      {MsgBoxResult::No, {"FILG0002.MP4", "FILE0003.MP4"}},
      {MsgBoxResult::Cancel, {"FILE0001.MP4", "FILG0002.MP4", "FILE0003.MP4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    fs::remove_all(Card("DCIM"));
    WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
    WriteRecording(Card("DCIM/FILG0002.MP4"), t0 + 61);
    WriteRecording(Card("DCIM/FILE0003.MP4"), t0 + 122);
    ::chmod(Card("DCIM/FILE0003.MP4").c_str(), 0444);
    Open();
    views.main.messages.clear();
    views.groups.Tick({0});
    views.main.answers = {MsgBoxResult::Ok, c.answer};
    EXPECT_EQ(library.TrashCheckedFiles(), 1);
    ASSERT_EQ(views.main.messages.size(), 2u);
    EXPECT_EQ(views.main.messages[0].text, Asked(560, "3"));
    EXPECT_EQ(views.main.messages[1].text, Asked(561, "2"));
    EXPECT_EQ(views.main.messages[1].buttons, MsgBoxButtons::YesNoCancel);
    EXPECT_EQ(Listing(Card("DCIM")), c.left);
    EXPECT_EQ(library.GetFileCount(), static_cast<int>(c.left.size()));
  }
}

// Where no trash can be made, nothing is deleted for good without a question that says so.
TEST_F(TrashTest, WithoutATrashDeletingForGoodIsAsked) {
  const std::string blocker = data / "blocker";
  { std::ofstream(blocker) << "not a folder"; }
  ::setenv("XDG_DATA_HOME", (blocker + "/data").c_str(), 1);
  for (const MsgBoxResult answer : {MsgBoxResult::Cancel, MsgBoxResult::Ok}) {
    fs::remove_all(Card("DCIM"));
    WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
    Open();
    views.main.messages.clear();
    views.groups.Tick({0});
    views.main.answers = {MsgBoxResult::Ok, answer};
    EXPECT_EQ(library.TrashCheckedFiles(), 1);
    ASSERT_EQ(views.main.messages.size(), 2u);
    EXPECT_EQ(views.main.messages[1].text.rfind(Asked(562, "1").substr(0, 20), 0), 0u)
        << views.main.messages[1].text;
    EXPECT_EQ(views.main.messages[1].text.find("%s"), std::string::npos);
    EXPECT_EQ(fs::exists(Card("DCIM/FILE0001.MP4")), answer == MsgBoxResult::Cancel);
    EXPECT_EQ(library.GetFileCount(), answer == MsgBoxResult::Cancel ? 1 : 0);
  }
}

// ---- unlock ----

TEST_F(FileOpsTest, UnlockClearsBothLocks) {
  WriteRecording(Card("DCIM/XXXG0001.MP4"), t0);
  WriteRecording(Card("DCIM/FILE0002.MP4"), t0 + 61);
  WriteRecording(Card("DCIM/XXXG0003.MP4"), t0 + 600);  // another trip, not ticked
  ::chmod(Card("DCIM/XXXG0001.MP4").c_str(), 0444);
  Open();
  // Both locks at once: 1 for the event name, the value that XXXG0003 shows alone at the end, plus
  // 2 for the read-only mode.
  ASSERT_EQ(library.GetFiles()[0].byFlags, 3);
  const std::string before = ReadFileText(Card("DCIM/XXXG0001.MP4"));

  EXPECT_EQ(library.UnlockCheckedFiles(), 0);
  views.groups.Tick({0});
  EXPECT_EQ(library.UnlockCheckedFiles(), 1);

  // Unlocking an event recording renames it, with the G before the number turning into an
  // underscore, and also gives back the write permission. The contents must come through
  // unchanged.
  EXPECT_FALSE(fs::exists(Card("DCIM/XXXG0001.MP4")));
  EXPECT_EQ(ReadFileText(Card("DCIM/XXX_0001.MP4")), before);
  EXPECT_TRUE(OwnerMayWrite(Card("DCIM/XXX_0001.MP4")));
  // The library has to follow the rename on disk, or a later copy or delete would look for a name
  // that is gone.
  EXPECT_EQ(library.GetFiles()[0].strFileName, "XXX_0001.MP4");
  EXPECT_EQ(library.GetFilePath(0), Card("DCIM/XXX_0001.MP4"));
  ASSERT_EQ(views.groups.rows.size(), 2u);
  EXPECT_EQ(views.groups.rows[0].flags, 0);
  EXPECT_EQ(views.files.rows[0].flags, 0);
  EXPECT_EQ(views.files.rows[0].fileName, "XXX_0001.MP4");
  EXPECT_EQ(views.groups.rows[1].flags, 1);  // the unticked trip keeps its lock
  EXPECT_TRUE(fs::exists(Card("DCIM/XXXG0003.MP4")));
}

// Unlock as the window offers it: a question with the number of locked recordings, the result
// with the number unlocked, and the unlocked trip left in view.
TEST_F(FileOpsTest, UnlockAsksAndTellsTheResult) {
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  WriteRecording(Card("DCIM/FILE0002.MP4"), t0 + 600);
  WriteRecording(Card("DCIM/FILG0003.MP4"), t0 + 661);
  WriteRecording(Card("DCIM/FILE0004.MP4"), t0 + 722);
  ::chmod(Card("DCIM/FILE0004.MP4").c_str(), 0444);
  Open();
  const auto filled = [](unsigned id, int n) {
    std::string text = LoadLangString(id);
    return text.replace(text.find("%s"), 2, std::to_string(n));
  };

  // Nothing locked in the ticked trip: said so, nothing renamed.
  views.groups.Tick({0});
  EXPECT_EQ(library.UnlockCheckedFilesAsked(), 1);
  ASSERT_EQ(views.main.messages.size(), 1u);
  EXPECT_EQ(views.main.messages[0].text, LoadLangString(567));

  // Cancel keeps both locks; Ok unlocks both and says so.
  views.main.messages.clear();
  views.groups.checked = {1};
  views.main.answers = {MsgBoxResult::Cancel};
  EXPECT_EQ(library.UnlockCheckedFilesAsked(), 1);
  EXPECT_TRUE(fs::exists(Card("DCIM/FILG0003.MP4")));
  views.groups.Tick({1});
  views.groups.ensuredVisible.clear();
  EXPECT_EQ(library.UnlockCheckedFilesAsked(), 1);
  ASSERT_EQ(views.main.messages.size(), 3u);
  EXPECT_EQ(views.main.messages[1].text, filled(565, 2));
  EXPECT_EQ(views.main.messages[1].buttons, MsgBoxButtons::OkCancel);
  EXPECT_EQ(views.main.messages[2].text, filled(566, 2));
  EXPECT_TRUE(fs::exists(Card("DCIM/FIL_0003.MP4")));
  EXPECT_TRUE(OwnerMayWrite(Card("DCIM/FILE0004.MP4")));
  EXPECT_EQ(views.groups.ensuredVisible, (std::vector<int>{1}));
}

TEST_F(FileOpsTest, UnlockNeverRenamesOverAnExistingFile) {
  WriteRecording(Card("XXXG0001.MP4"), t0);
  WriteRecording(Card("XXX_0001.MP4"), t0 + 600);  // already there: a recording of its own
  Open();
  const std::string event = ReadFileText(Card("XXXG0001.MP4"));
  const std::string other = ReadFileText(Card("XXX_0001.MP4"));
  // The two must differ in content, or the comparisons below could not tell a refused rename from
  // an overwrite.
  ASSERT_NE(event, other);

  TraceCapture trace;
  views.groups.Tick({0});
  // Still 1: a refused rename does not change the result.
  EXPECT_EQ(library.UnlockCheckedFiles(), 1);
  EXPECT_TRUE(trace.Contains("Rename faile " + Card("XXXG0001.MP4") + " -> " +
                             Card("XXX_0001.MP4") + " \n"));
  EXPECT_EQ(ReadFileText(Card("XXXG0001.MP4")), event);
  EXPECT_EQ(ReadFileText(Card("XXX_0001.MP4")), other);
  // After the refusal the name and the event flag stay as they were, and the library, the file row
  // and the trip row must all agree on it.
  EXPECT_EQ(library.GetFiles()[0].strFileName, "XXXG0001.MP4");
  EXPECT_EQ(library.GetFiles()[0].byFlags, kFlagEvent);
  EXPECT_EQ(views.files.rows[0].flags, kFlagEvent);
  EXPECT_EQ(views.groups.rows[0].flags, kFlagEvent);
}

TEST(RenameNoReplaceTest, RenamesOrRefuses) {
  TempDir dir;
  WriteBytes(dir / "a", Bytes{1});
  WriteBytes(dir / "b", Bytes{2});
  std::string error;
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b", error));
  EXPECT_FALSE(error.empty());
  // Byte 2 is the content b was given. A plain POSIX rename would have replaced it silently with
  // the byte 1 from a.
  EXPECT_EQ(ReadFileText(dir / "b"), std::string(1, '\2'));
  EXPECT_TRUE(RenameNoReplace(dir / "a", dir / "c", error));
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"b", "c"}));
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "d", error));  // source gone
}

// ---- copy ----

TEST_F(FileOpsTest, CopyRecreatesTheFoldersBelowTheRoot) {
  WriteRecording(Card("DCIM/100MEDIA/FILE0001.MP4"), t0);
  WriteRecording(Card("DCIM/100MEDIA/FILE0002.MP4"), t0 + 61);
  WriteRecording(Card("FILE0003.MP4"), t0 + 600);
  WriteRecording(Card("FILE0004.MP4"), t0 + 1200);
  ::chmod(Card("DCIM/100MEDIA/FILE0002.MP4").c_str(), 0444);
  Open();

  // With nothing ticked the copy stops before the first progress report, hence the empty list
  // below.
  EXPECT_EQ(library.CopyCheckedFiles(target / "backup"), 0);
  EXPECT_TRUE(views.main.progress.empty());

  // Files 1 and 2 form the first trip and file 3 the second. FILE0004 is a third trip and must not
  // be copied.
  views.groups.Tick({0, 1});
  EXPECT_EQ(library.CopyCheckedFiles(target / "backup"), 1);
  for (const char* rel :
       {"DCIM/100MEDIA/FILE0001.MP4", "DCIM/100MEDIA/FILE0002.MP4", "FILE0003.MP4"})
    EXPECT_EQ(ReadFileText(target / "backup/" + rel), ReadFileText(Card(rel))) << rel;
  EXPECT_FALSE(fs::exists(target / "backup/FILE0004.MP4"));
  EXPECT_EQ(Listing(target / "backup/DCIM/100MEDIA"),
            (std::set<std::string>{"FILE0001.MP4", "FILE0002.MP4"}));
  EXPECT_FALSE(OwnerMayWrite(target / "backup/DCIM/100MEDIA/FILE0002.MP4"));  // lock copied
  // Starts at 0 and then gives the whole percentage after each of three files: 100 / 3 = 33, 200 /
  // 3 = 66, 300 / 3 = 100. The -1 marks the end.
  EXPECT_EQ(views.main.progress, (std::vector<int>{0, 33, 66, 100, -1}));
  EXPECT_TRUE(views.main.messages.empty());
  EXPECT_EQ(library.GetFileCount(), 4);  // the library is unchanged
}

TEST_F(FileOpsTest, DeclinedOverwriteKeepsTheTargetAndStillAdvances) {
  WriteRecording(Card("FILE0001.MP4"), t0);
  WriteRecording(Card("FILE0002.MP4"), t0 + 61);
  Open();
  WriteBytes(target / "FILE0001.MP4", Bytes{'o', 'l', 'd'});
  WriteBytes(target / "FILE0002.MP4", Bytes{'o', 'l', 'd'});
  // One answer per question in file order: the first target is kept, the second overwritten.
  views.main.answers = {MsgBoxResult::Cancel, MsgBoxResult::Ok};

  views.groups.Tick({0});
  EXPECT_EQ(library.CopyCheckedFiles(target.path()), 1);
  ASSERT_EQ(views.main.messages.size(), 2u);
  EXPECT_EQ(views.main.messages[0].text, "File \"" + target / "FILE0001.MP4" +
                                             "\" is already exist. Are you sure to overwrite it?");
  EXPECT_EQ(views.main.messages[0].caption, "Confirm to overwrite the file.");
  EXPECT_EQ(views.main.messages[0].buttons, MsgBoxButtons::OkCancel);
  EXPECT_EQ(ReadFileText(target / "FILE0001.MP4"), "old");
  EXPECT_EQ(ReadFileText(target / "FILE0002.MP4"), ReadFileText(Card("FILE0002.MP4")));
  // The declined file counts as done, so the step to 50 comes although nothing was copied.
  EXPECT_EQ(views.main.progress, (std::vector<int>{0, 50, 100, -1}));
}

TEST_F(FileOpsTest, CopyOntoItselfKeepsTheRecording) {
  WriteRecording(Card("FILE0001.MP4"), t0);
  Open();
  const std::string before = ReadFileText(Card("FILE0001.MP4"));
  views.groups.Tick({0});
  // Source and target are the same file here. Opening the target for writing would empty the
  // recording before it could be read.
  EXPECT_EQ(library.CopyCheckedFiles(card.path()), 1);
  EXPECT_EQ(ReadFileText(Card("FILE0001.MP4")), before);
  EXPECT_EQ(Listing(card.path()), (std::set<std::string>{"FILE0001.MP4"}));
}

TEST_F(FileOpsTest, CopyOntoAFullCardLeavesNoPartialFile) {
  RecordingSpec big;
  // One MiB of media puts the first two recordings well over the 256 KiB limit set below.
  big.mediaBytes = 1 << 20;
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0, 60000, big);
  WriteRecording(Card("DCIM/FILE0002.MP4"), t0 + 61, 60000, big);
  WriteRecording(Card("DCIM/FILE0003.MP4"), t0 + 122);  // small enough to fit
  Open();
  fs::create_directories(target / "DCIM");
  // An earlier file at the second target, so that a failed overwrite is tested as well as a failed
  // new copy.
  WriteBytes(target / "DCIM/FILE0002.MP4", Bytes{'o', 'l', 'd'});

  TraceCapture trace;
  views.groups.Tick({0});
  {
    // The limit holds for the whole process, so the block ends it before the checks begin.
    FileSizeLimit full(256 * 1024);
    EXPECT_EQ(library.CopyCheckedFiles(target.path()), 1);
  }
  // FILE0001 must leave nothing behind, and FILE0003 arrives although two copies failed before it:
  // one failure does not stop the rest.
  EXPECT_EQ(Listing(target / "DCIM"), (std::set<std::string>{"FILE0002.MP4", "FILE0003.MP4"}));
  EXPECT_EQ(ReadFileText(target / "DCIM/FILE0002.MP4"), "old");  // not cut short by the overwrite
  EXPECT_EQ(ReadFileText(target / "DCIM/FILE0003.MP4"), ReadFileText(Card("DCIM/FILE0003.MP4")));
  EXPECT_TRUE(trace.Contains("Copy faile " + Card("DCIM/FILE0001.MP4") + " -> " +
                             target / "DCIM/FILE0001.MP4" + " \n"));
  // Failed files advance the progress too, so it reaches 100 with only one file copied.
  EXPECT_EQ(views.main.progress, (std::vector<int>{0, 33, 66, 100, -1}));
  // One message at the end: the overwrite question came first.
  ASSERT_EQ(views.main.messages.size(), 2u);
  // Each with the reason: beyond the file-size limit, as on a card too small for the file.
  const std::string why = " (" + LoadLangString(304) + ")";
  // Both failures are gathered in one message, in copy order, each with its source path and
  // reason.
  EXPECT_EQ(views.main.messages[1].text, "These files could not be copied:\n" +
                                             Card("DCIM/FILE0001.MP4") + why + "\n" +
                                             Card("DCIM/FILE0002.MP4") + why);
  EXPECT_EQ(views.main.messages[1].caption, "Warning");
}

TEST_F(FileOpsTest, CopyIntoAnUnwritableFolderLeavesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  Open();
  fs::create_directories(target / "DCIM");
  ::chmod((target / "DCIM").c_str(), 0555);
  views.groups.Tick({0});
  // As with a failed delete, the result stays 1 and the failure is told by the message.
  EXPECT_EQ(library.CopyCheckedFiles(target.path()), 1);
  EXPECT_TRUE(Listing(target / "DCIM").empty());
  ASSERT_EQ(views.main.messages.size(), 1u);
}

TEST_F(FileOpsTest, CopyWhereTheFolderCannotBeMadeFails) {
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  Open();
  WriteBytes(target / "DCIM", Bytes{'x'});  // a file where the folder should go
  views.groups.Tick({0});
  EXPECT_EQ(library.CopyCheckedFiles(target.path()), 1);
  // The blocking file is still the only entry: the recording must not land in the target root in
  // place of the folder.
  EXPECT_EQ(Listing(target.path()), (std::set<std::string>{"DCIM"}));
  EXPECT_EQ(ReadFileText(target / "DCIM"), "x");
  ASSERT_EQ(views.main.messages.size(), 1u);
  EXPECT_EQ(views.main.messages[0].icon, MsgBoxIcon::Warning);
}

// ---- KML export ----

std::vector<GpsInfo> KmlFixes() {
  // Only a and b may reach the KML. The second fix is marked invalid, and the latitude of the
  // third, 20000.0, would be 200 degrees. The differing altitudes tell the two exported points
  // apart.
  GpsInfo a{};
  a.dblLatitude = 2503.1234;
  a.dblLongitude = 12130.5;
  a.iAltitude = 35;
  a.byValid = 1;
  GpsInfo invalid = a;
  invalid.byValid = 0;
  GpsInfo unconvertible = a;
  unconvertible.dblLatitude = 20000.0;
  GpsInfo b = a;
  b.dblLatitude = 2503.0;
  b.iAltitude = -4;
  // Set on b alone, so that the export covers a fix with these trailer bytes and one without them.
  b.abyTrailer[0] = kGpsTrailer0;
  b.abyTrailer[1] = kGpsTrailer1;
  return {a, invalid, unconvertible, b};
}

TEST_F(FileOpsTest, KmlIsNamedAfterTheRecordingAndItsStart) {
  RecordingSpec recipe;
  recipe.fixes = KmlFixes();
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0, 60000, recipe);
  Open();
  ASSERT_EQ(library.SelectFile(0), 1);
  ASSERT_EQ(library.LoadFileData(0), 1);

  std::string path;
  ASSERT_EQ(library.SaveKml(target.path() + "/", path), 1);
  // The file name without its extension, then the start in local time, with dashes in place of the
  // colons that FAT does not allow in names.
  EXPECT_EQ(path, target / "FILE0001_2014_02_01_04-00-00.KML");
  const std::string kml = ReadFileText(path);
  EXPECT_NE(kml.find("<name>FILE0001.MP4</name>"), std::string::npos);
  EXPECT_NE(kml.find("GPS Path of Car DV \"DCIM/FILE0001.MP4\" 2014/02/01 04:00:00</description>"),
            std::string::npos);
  // KML puts longitude before latitude. 12130.5 becomes 121 + 30.5 / 60 = 121.508333 and 2503.0
  // becomes 25.050000. The two points follow each other directly, which shows that both fixes
  // between them were dropped.
  EXPECT_NE(kml.find("<coordinates>\n121.508333,25.052057,35\n121.508333,25.050000,-4\n\n"),
            std::string::npos)
      << kml;

  // Again: the earlier file is replaced, and no temporary file stays behind.
  ASSERT_EQ(library.SaveKml(target.path(), path), 1);
  EXPECT_EQ(Listing(target.path()), (std::set<std::string>{"FILE0001_2014_02_01_04-00-00.KML"}));
}

TEST_F(FileOpsTest, KmlOfASingleFileNamesJustTheFile) {
  WriteRecording(Card("FILE0001.MOV"), t0);
  ASSERT_EQ(library.Open(card.path(), "FILE0001.MOV"), 1);
  ASSERT_EQ(library.LoadFileData(0), 1);
  std::string path;
  ASSERT_EQ(library.SaveKml(target.path(), path), 1);
  // Opened as a single file, the recording appears by name alone, where the test above has its
  // path below the card root.
  EXPECT_NE(ReadFileText(path).find("GPS Path of Car DV \"FILE0001.MOV\" 2014/02/01 04:00:00<"),
            std::string::npos);
}

TEST_F(FileOpsTest, KmlFailsWithoutARecordingOrAFolder) {
  std::string path = "unchanged";
  EXPECT_EQ(library.SaveKml(target.path(), path), 0);  // empty library
  WriteRecording(Card("FILE0001.MP4"), t0);
  Open();
  // The data is loaded, so the missing folder is the only cause left for the failure below.
  ASSERT_EQ(library.LoadFileData(0), 1);
  EXPECT_EQ(library.SaveKml(target / "missing/", path), 0);
  EXPECT_EQ(path, "unchanged");
  EXPECT_FALSE(fs::exists(target / "missing"));
}

TEST_F(FileOpsTest, KmlThatCannotBeFinishedLeavesTheEarlierExport) {
  RecordingSpec recipe;
  // Each point needs over 20 characters for its coordinates, so 4000 of them exceed 80000 bytes
  // and the 16384 allowed below run out partway through the export.
  for (int i = 0; i < 4000; ++i)
    recipe.fixes.push_back(MakeFix(25 + i * 1e-4, 121.5, 30, 40, 90, true));
  WriteRecording(Card("FILE0001.MP4"), t0, 60000, recipe);
  Open();
  ASSERT_EQ(library.LoadFileData(0), 1);
  const std::string earlier = target / "FILE0001_2014_02_01_04-00-00.KML";
  WriteBytes(earlier, Bytes{'o', 'k'});
  std::string path;
  {
    FileSizeLimit full(16 * 1024);
    EXPECT_EQ(library.SaveKml(target.path(), path), 0);
  }
  // The new export may take the place of the old one only once it is complete; writing straight
  // into the old file would have destroyed it.
  EXPECT_EQ(ReadFileText(earlier), "ok");
  EXPECT_EQ(Listing(target.path()), (std::set<std::string>{"FILE0001_2014_02_01_04-00-00.KML"}));
}

}  // namespace

// ---- modes of the files written for the user ----

// Copies, exports, clips and snapshots all come into being through these three steps; each
// must leave a file as the user's umask says, not the private mode of a temporary file.
TEST(UserFileModeTest, FilesWrittenForTheUserFollowTheUmask) {
  TempDir dir;
  const std::string source = dir / "source.bin";
  { std::ofstream(source) << "data"; }
  const std::string locked = dir / "locked.bin";
  { std::ofstream(locked) << "data"; }
  ::chmod(locked.c_str(), 0444);
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const mode_t old = ::umask(mask);
    const mode_t expected = 0666 & ~mask;
    std::string error;

    const std::string copy = dir / "copy.bin";
    ASSERT_TRUE(CopyFileReplacing(source, copy, error, CopyControl{})) << error;
    const std::string lockedCopy = dir / "locked-copy.bin";
    ASSERT_TRUE(CopyFileReplacing(locked, lockedCopy, error, CopyControl{})) << error;
    const std::string written = dir / "written.bin";
    ASSERT_TRUE(WriteFileReplacing(written, "x", 1, error, nullptr)) << error;
    const std::string exported = dir / "export.gpx";
    const std::string temp = CreateTempFileBeside(exported, error);
    ASSERT_FALSE(temp.empty()) << error;
    ASSERT_TRUE(CommitTempFile(temp, exported, error)) << error;
    ::umask(old);

    EXPECT_EQ(UserFileMode(), 0666 & ~old);
    struct stat lockedSt {};
    ASSERT_EQ(::stat(lockedCopy.c_str(), &lockedSt), 0);
    EXPECT_EQ(lockedSt.st_mode & 0777, expected & ~0222) << "a locked recording's copy stays locked";
    fs::remove(lockedCopy);
    for (const std::string& path : {copy, written, exported}) {
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
      EXPECT_EQ(st.st_mode & 0777, expected) << path;
      fs::remove(path);
    }
  }
}
