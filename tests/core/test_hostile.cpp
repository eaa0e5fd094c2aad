// SPDX-License-Identifier: GPL-3.0-or-later
// Cards and disks as a hostile user or a failing machine leaves them: FIFOs and device nodes
// under recording names, links that lead out of the card, files that vanish or cannot be
// changed, impossible coordinates, settings saved by several processes at once. Nothing may
// hang (the test runner's timeout is the guard), nothing outside a fixture's root may change,
// and no failure may pass as success.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/library/fileoperations.h"
#include "core/library/videomountmgr.h"
#include "core/recording/parserfile.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/recording/timeutil.h"
#include "core/settings/appsetting.h"
#include "core/settings/inifile.h"
#include "core/settings/secretstore.h"
#include "fakeviews.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "runprocess.h"
#include "smallfilesystem.h"
#include "tracecapture.h"

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

// Everything below root as text: type, mode, size, time, link target and a digest of each
// file's bytes, without following links. Two equal snapshots mean nothing there was touched.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st {};
    const std::string path = it->path().string();
    ::lstat(path.c_str(), &st);
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) text += " -> " + fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode))
      text += " #" + std::to_string(std::hash<std::string>{}(ReadFileText(path)));
    out[path.substr(root.size())] = text;
  }
  return out;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The part of a string-table text before its "%s": what every report of that kind starts with.
std::string ReportHead(unsigned id) {
  const std::string text = LoadLangString(id);
  return text.substr(0, text.find("%s"));
}

// Runs fn in a child process and returns its result (0..255). As root the child first becomes
// nobody, since root may write into any folder and a read-only folder would stop nothing.
int RunUnprivileged(const std::function<int()>& fn) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(255);
    ::_exit(fn());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

GpsInfo FixAt(double latitudeDeg, double longitudeDeg) {
  return MakeFix(latitudeDeg, longitudeDeg, 12, 40, 90, true);
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(card);
    fs::create_directories(outside);
    fs::create_directories(target);
    views.Attach(library);
  }
  void TearDown() override {
    // Folders a case made read-only must not keep the fixture from being removed.
    for (const auto& e : fs::recursive_directory_iterator(root.path()))
      if (e.is_directory() && !e.is_symlink()) ::chmod(e.path().c_str(), 0755);
  }
  std::string Card(const std::string& rel) const { return card + "/" + rel; }
  std::string Outside(const std::string& rel) const { return outside + "/" + rel; }
  void Open() { ASSERT_EQ(library.Open(card, ""), 1); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& f : library.GetFiles()) names.push_back(f.strSubFolder + f.strFileName);
    return names;
  }
  void TickAll() {
    for (size_t g = 0; g < library.GetGroups().size(); ++g)
      views.groups.Tick({static_cast<int>(g)});
  }

  ScopedTimeZone zone{"UTC0"};
  TempDir root;
  const std::string card = root / "card";
  const std::string outside = root / "elsewhere";
  const std::string target = root / "copies";
  FakeViews views;
  CVideoMountMgr library;
  const int64_t t0 = LocalTimeToTime(2014, 2, 1, 4, 0, 0);
};

// ---- FIFOs and devices under recording names ----

TEST_F(HostileTest, ScanSkipsFifosAndDevicesNamedLikeRecordings) {
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  ASSERT_EQ(::mkfifo(Card("DCIM/FILE0099.MP4").c_str(), 0644), 0);
  fs::create_symlink("FILE0099.MP4", Card("DCIM/FILE0098.MP4"));  // a link to the FIFO
  fs::create_symlink("/dev/zero", Card("DCIM/FILE0097.AVI"));     // a device
  ASSERT_EQ(::mkfifo(Card("DCIM/FILE0096.MOV").c_str(), 0644), 0);

  Open();
  EXPECT_EQ(Names(), std::vector<std::string>{"DCIM/FILE0001.MP4"});
}

TEST_F(HostileTest, ReadersRefuseWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(Card("FILE0001.MP4").c_str(), 0644), 0);
  fs::create_symlink("FILE0001.MP4", Card("FILE0002.MP4"));
  const std::string cases[] = {Card("FILE0001.MP4"), Card("FILE0002.MP4"), "/dev/null", card};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    CParserFile file;
    std::string error;
    EXPECT_FALSE(file.Open(path, error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(CreateVideoParser(path)->LoadFromm_file(path), 0);
  }
  // Chosen by name, a FIFO is refused with the usual message instead of a frozen window.
  EXPECT_EQ(library.Open(card, "FILE0001.MP4"), 1);
  EXPECT_EQ(library.GetFileCount(), 0);
  ASSERT_EQ(views.main.messages.size(), 1u);
  EXPECT_EQ(views.main.messages[0].text, LoadLangString(210));
}

TEST_F(HostileTest, RecordingReplacedByAFifoAfterTheScan) {
  WriteRecording(Card("FILE0001.MP4"), t0);
  WriteRecording(Card("FILE0002.MP4"), t0 + 61);
  Open();
  ASSERT_EQ(library.GetFileCount(), 2);
  for (const char* name : {"FILE0001.MP4", "FILE0002.MP4"}) {
    fs::remove(Card(name));
    ASSERT_EQ(::mkfifo(Card(name).c_str(), 0644), 0);
  }

  EXPECT_EQ(library.LoadFileData(0), 0);
  EXPECT_TRUE(library.GetGpsInfo().empty());

  TickAll();
  EXPECT_EQ(library.CopyCheckedFiles(target), 1);
  ASSERT_EQ(views.main.messages.size(), 1u);
  const std::string notRegular = std::string(" (") + std::strerror(EINVAL) + ")";
  EXPECT_EQ(views.main.messages[0].text, ReportHead(212) + Card("FILE0001.MP4") + notRegular +
                                             "\n" + Card("FILE0002.MP4") + notRegular);
  EXPECT_TRUE(fs::is_empty(target)) << "no partial copies";
}

TEST_F(HostileTest, SettingsAndKeyFilesThatAreFifos) {
  const std::string ini = root / "Tarvik.ini";
  const std::string key = root / "secret.key";
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);

  CAppSetting settings(ini, key);  // reads the language at once
  EXPECT_EQ(settings.GetLangId(), CAppSetting::GetDefaultLangId());
  EXPECT_EQ(settings.ReadMapKind(), 2);
  EXPECT_FALSE(settings.SaveMapKind(1)) << "a FIFO is not replaced by a file";
  EXPECT_FALSE(settings.SaveProxyPassword("secret"));

  CSecretStore store(key);
  std::string sealed, plain;
  EXPECT_FALSE(store.Protect("secret", sealed));
  EXPECT_FALSE(store.Unprotect(std::string(CSecretStore::kPrefix) + "AAAA", plain));

  struct stat st {};
  ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(key.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// ---- links out of the card, delete and unlock ----

TEST_F(HostileTest, DeleteAndUnlockNeverChangeAnythingOutsideTheCard) {
  // card/linked -> elsewhere/keep: recordings reached through a folder link.
  WriteRecording(Outside("keep/FILE0001.MP4"), t0);
  WriteRecording(Outside("keep/XXXG0002.MP4"), t0 + 61);
  ::chmod(Outside("keep/XXXG0002.MP4").c_str(), 0444);
  fs::create_symlink(Outside("keep"), Card("linked"));
  // card/DCIM/XXXG0004.MP4 -> elsewhere/locked.MP4: a file link to a read-only file.
  WriteRecording(Outside("locked.MP4"), t0 + 600);
  ::chmod(Outside("locked.MP4").c_str(), 0444);
  fs::create_directories(Card("DCIM"));
  fs::create_symlink(Outside("locked.MP4"), Card("DCIM/XXXG0004.MP4"));
  // One ordinary, locked event recording on the card itself.
  WriteRecording(Card("DCIM/XXXG0003.MP4"), t0 + 1200);
  ::chmod(Card("DCIM/XXXG0003.MP4").c_str(), 0444);
  const auto before = Snapshot(outside);

  // Unlock: the card's own recording loses both locks; the link is renamed as the link it is
  // but its read-only target keeps its mode; the linked folder is left alone. All reported.
  Open();
  ASSERT_EQ(library.GetFileCount(), 4);
  TickAll();
  ASSERT_EQ(library.UnlockCheckedFiles(), 1);
  EXPECT_EQ(Snapshot(outside), before);
  EXPECT_TRUE(fs::exists(Card("DCIM/XXX_0003.MP4")));
  EXPECT_NE(ModeOf(Card("DCIM/XXX_0003.MP4")) & S_IWUSR, 0u);
  EXPECT_TRUE(fs::is_symlink(Card("DCIM/XXX_0004.MP4")));
  ASSERT_EQ(views.main.messages.size(), 1u);
  const std::string unlockReport = views.main.messages[0].text;
  EXPECT_EQ(unlockReport.rfind(ReportHead(216), 0), 0u) << unlockReport;
  EXPECT_NE(unlockReport.find(Card("linked/FILE0001.MP4") + " " + LoadLangString(217)),
            std::string::npos);
  EXPECT_NE(unlockReport.find(Card("linked/XXXG0002.MP4") + " " + LoadLangString(217)),
            std::string::npos);
  EXPECT_NE(unlockReport.find(Card("DCIM/XXXG0004.MP4")), std::string::npos);
  EXPECT_EQ(unlockReport.find("XXXG0003"), std::string::npos) << "it was unlocked";
  EXPECT_EQ(views.main.messages[0].icon, MsgBoxIcon::Warning);

  // Delete everything: only the card's file and the link go; what lies outside stays.
  views.main.messages.clear();
  TickAll();
  ASSERT_EQ(library.DeleteCheckedFiles(), 1);
  EXPECT_EQ(Snapshot(outside), before);
  EXPECT_FALSE(fs::exists(Card("DCIM/XXX_0003.MP4")));
  EXPECT_FALSE(fs::is_symlink(Card("DCIM/XXX_0004.MP4")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"linked/FILE0001.MP4", "linked/XXXG0002.MP4"}));
  ASSERT_EQ(views.main.messages.size(), 1u);
  EXPECT_EQ(views.main.messages[0].text,
            ReportHead(215) + Card("linked/XXXG0002.MP4") + " " + LoadLangString(217) + "\n" +
                Card("linked/FILE0001.MP4") + " " + LoadLangString(217));
}

TEST(EntryInsideFolder, ResolvesEveryLinkButTheLastName) {
  TempDir dir;
  fs::create_directories(dir / "card/sub");
  fs::create_directories(dir / "out");
  fs::create_symlink(dir / "out", dir / "card/away");
  fs::create_symlink(dir / "card", dir / "cardlink");
  fs::create_symlink(dir / "out/x", dir / "card/filelink");
  struct Case {
    std::string path, root;
    bool inside;
  } cases[] = {
      {dir / "card/a.MP4", dir / "card", true},
      {dir / "card/sub/a.MP4", dir / "card/", true},
      {dir / "card/filelink", dir / "card", true},  // the link itself lies inside
      {dir / "card/away/a.MP4", dir / "card", false},
      {dir / "card/sub/../../out/a.MP4", dir / "card", false},
      {dir / "cardlink/sub/a.MP4", dir / "card", true},
      {dir / "card/sub/a.MP4", dir / "cardlink", true},
      {dir / "card-2/a.MP4", dir / "card", false},  // a sibling sharing the prefix
      {dir / "card/missing/a.MP4", dir / "card", false},
      {dir / "card/sub/..", dir / "card/sub", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsEntryInsideFolder(c.path, c.root), c.inside) << c.path << " in " << c.root;
  // A file opened by a bare name lies in the working directory.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir / "card");
  EXPECT_TRUE(IsEntryInsideFolder("a.MP4", ""));
  EXPECT_FALSE(IsEntryInsideFolder("away/a.MP4", ""));
  fs::current_path(cwd);
}

TEST_F(HostileTest, DeleteAndUnlockFailuresAreReportedOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> arrange;  // after Open, given the card
    bool unlock;                                      // else delete
    std::vector<std::string> reported;                // paths in the report, in order
    std::vector<std::string> left;                    // recordings the library keeps
  };
  const Case cases[] = {
      {"file vanished since the scan: counts as deleted",
       [](const std::string& c) { fs::remove(c + "/FILE0002.MP4"); },
       false,
       {},
       {}},
      {"the whole card gone since the scan: nothing left to delete",
       [](const std::string& c) { fs::remove_all(c); },
       false,
       {},
       {}},
      {"name taken by a folder: no delete",
       [](const std::string& c) {
         fs::remove(c + "/FILE0002.MP4");
         fs::create_directories(c + "/FILE0002.MP4/inside");
       },
       false,
       {"FILE0002.MP4"},
       {"FILE0002.MP4"}},
      {"new name taken by a folder: the trip is not half renamed silently",
       [](const std::string& c) { fs::create_directories(c + "/XXX_0003.MP4"); },
       true,
       {"XXXG0003.MP4"},
       {"FILE0002.MP4", "XXXG0003.MP4"}},
      {"file vanished since the scan: cannot be unlocked",
       [](const std::string& c) { fs::remove(c + "/XXXG0003.MP4"); },
       true,
       {"XXXG0003.MP4"},
       {"FILE0002.MP4", "XXXG0003.MP4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(card);
    WriteRecording(Card("FILE0002.MP4"), t0);
    WriteRecording(Card("XXXG0003.MP4"), t0 + 61);
    Open();
    c.arrange(card);
    views.main.messages.clear();
    TickAll();
    ASSERT_EQ(c.unlock ? library.UnlockCheckedFiles() : library.DeleteCheckedFiles(), 1);
    std::string expected;
    for (const auto& name : c.reported) expected += (expected.empty() ? "" : "\n") + Card(name);
    if (c.reported.empty()) {
      EXPECT_TRUE(views.main.messages.empty());
    } else {
      ASSERT_EQ(views.main.messages.size(), 1u);
      EXPECT_EQ(views.main.messages[0].text, ReportHead(c.unlock ? 216 : 215) + expected);
      EXPECT_EQ(views.main.messages[0].caption, LoadLangString(131));
    }
    EXPECT_EQ(Names(), c.left);
  }
}

TEST_F(HostileTest, DeleteInAReadOnlyFolderIsReported) {
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  WriteRecording(Card("DCIM/FILE0002.MP4"), t0 + 61);
  // The fixture must be readable by the unprivileged child.
  for (const std::string& dir : {root.path(), card, Card("DCIM")}) ::chmod(dir.c_str(), 0755);
  ::chmod(Card("DCIM").c_str(), 0555);
  const auto before = Snapshot(card);

  // Result bits: 1 one report, 2 it names both files, 4 the library kept both.
  const int result = RunUnprivileged([this] {
    FakeViews childViews;
    CVideoMountMgr childLibrary;
    childViews.Attach(childLibrary);
    if (childLibrary.Open(card, "") != 1 || childLibrary.GetFileCount() != 2) return 100;
    childViews.groups.Tick({0});
    childLibrary.DeleteCheckedFiles();
    const auto& shown = childViews.main.messages;
    int bits = 0;
    if (shown.size() == 1) bits |= 1;
    if (!shown.empty() && shown[0].text == ReportHead(215) + Card("DCIM/FILE0002.MP4") + "\n" +
                                               Card("DCIM/FILE0001.MP4"))
      bits |= 2;
    if (childLibrary.GetFileCount() == 2) bits |= 4;
    return bits;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(Snapshot(card), before);
}

// ---- the current recording after a delete ----

TEST_F(HostileTest, DeleteKeepsTheCurrentRecordingAndItsTrackTogether) {
  // Three trips, each with a track of its own place.
  const double places[3] = {10.0, 20.0, 30.0};
  for (int i = 0; i < 3; ++i) {
    RecordingSpec recipe;
    recipe.fixes = {FixAt(places[i], 100.0), FixAt(places[i] + 0.001, 100.0)};
    WriteRecording(Card("FILE000" + std::to_string(i + 1) + ".MP4"), t0 + 1000 * i, 60000, recipe);
  }
  const auto kmlOf = [&](std::string& path) {
    path.clear();
    const int ok = library.SaveKml(target, path);
    return ok ? ReadFileText(path) : std::string();
  };

  // The current recording is deleted: nothing of it stays current.
  Open();
  ASSERT_EQ(library.LoadFileData(1), 1);
  views.groups.Tick({1});
  views.map.Reset();
  ASSERT_EQ(library.DeleteCheckedFiles(), 1);
  EXPECT_EQ(library.GetCurrentFile(), -1);
  EXPECT_TRUE(library.GetGpsInfo().empty());
  EXPECT_TRUE(library.GetGSensorData().empty());
  // Its marker, driven line and track leave the map.
  EXPECT_EQ(views.map.statements,
            (std::vector<std::string>{"pos_clear()", "pathdrived_delete()", "path_delete()"}));
  std::string path;
  EXPECT_EQ(kmlOf(path), "");
  EXPECT_TRUE(fs::is_empty(target));

  // A trip before the current one is deleted: the current recording moves up with its track.
  ASSERT_EQ(library.LoadFileData(1), 1);  // FILE0003
  views.groups.Tick({0});
  ASSERT_EQ(library.DeleteCheckedFiles(), 1);
  ASSERT_EQ(library.GetCurrentFile(), 0);
  EXPECT_EQ(library.GetFiles()[0].strFileName, "FILE0003.MP4");
  const std::string kml = kmlOf(path);
  EXPECT_EQ(fs::path(path).filename().string().substr(0, 8), "FILE0003");
  EXPECT_NE(kml.find(",30.000000,"), std::string::npos) << kml;
  EXPECT_EQ(views.files.highlighted, std::set<int>{0});

  // Selected without being loaded: the export reads that recording's own track.
  WriteRecording(Card("FILE0009.MP4"), t0 + 9000, 60000, {});
  Open();
  ASSERT_EQ(library.LoadFileData(0), 1);
  ASSERT_EQ(library.SelectFile(1), 1);
  EXPECT_EQ(kmlOf(path).find(",30.000000,"), std::string::npos);
  EXPECT_EQ(fs::path(path).filename().string().substr(0, 8), "FILE0009");
}

// ---- impossible coordinates ----

TEST_F(HostileTest, ImpossibleCoordinatesReachNoMapStatementAndNoKml) {
  RecordingSpec recipe;
  recipe.fixes = {FixAt(25.0, 121.0),   FixAt(25.001, 121.0), FixAt(25.002, 121.0),
                  FixAt(25.003, 121.0), FixAt(25.004, 121.0), FixAt(25.005, 121.0)};
  recipe.fixes[1].dblLatitude = std::nan("");
  recipe.fixes[2].dblLongitude = HUGE_VAL;
  recipe.fixes[3].dblLatitude = -1e300;
  recipe.fixes[4].dblLongitude = 18100.0;  // 181 degrees
  WriteRecording(Card("FILE0001.MP4"), t0, 6000, recipe);
  Open();
  ASSERT_EQ(library.LoadFileData(0), 1);
  const std::vector<std::string> expected = {"pathdrived_delete()", "path_delete()",
                                             "path_plot(25.000000,121.000000)",
                                             "path_plot(25.005000,121.000000)"};
  EXPECT_EQ(views.map.statements, expected);

  std::string path;
  ASSERT_EQ(library.SaveKml(target, path), 1);
  const std::string kml = ReadFileText(path);
  EXPECT_NE(kml.find("<coordinates>\n121.000000,25.000000,12\n121.000000,25.005000,12\n\n"),
            std::string::npos)
      << kml;

  // The marker never moves to such a fix either.
  views.map.Reset();
  for (int64_t ms = 0; ms < 6000; ms += 1000) views.Sync().SyncToTime(ms, false, true);
  ASSERT_EQ(views.map.moves.size(), 2u);
  for (const MapMove& m : views.map.moves) {
    EXPECT_TRUE(std::isfinite(m.latitude) && std::fabs(m.latitude) <= 90);
    EXPECT_TRUE(std::isfinite(m.longitude) && std::fabs(m.longitude) <= 180);
  }
}

// ---- copies killed half-way ----

TEST_F(HostileTest, CopyClearsPartialFilesOfKilledCopiesOnly) {
  WriteRecording(Card("DCIM/FILE0001.MP4"), t0);
  fs::create_directories(target + "/DCIM");
  const std::string dead = target + "/DCIM/.FILE0001.MP4.part-Ab12Cd";
  const std::string running = target + "/DCIM/.FILE0001.MP4.part-Zz99Yy";
  const std::string otherName = target + "/DCIM/.FILE0002.MP4.part-Ab12Cd";
  const std::string notOurs = target + "/DCIM/.FILE0001.MP4.part-toolong1";
  for (const std::string& p : {dead, running, otherName, notOurs}) WriteBytes(p, Bytes{1, 2, 3});
  // Another copy still writing holds its partial file locked.
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  Open();
  views.groups.Tick({0});
  ASSERT_EQ(library.CopyCheckedFiles(target), 1);
  ::close(held);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(target + "/DCIM"))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"FILE0001.MP4", ".FILE0001.MP4.part-Zz99Yy",
                                   ".FILE0002.MP4.part-Ab12Cd", ".FILE0001.MP4.part-toolong1"}));
  EXPECT_TRUE(views.main.messages.empty());
}

// ---- copies onto full or write-protected disks, and cancelled copies ----

// Every file of the copy fails: the message names each one with the reason, and the folders the
// copy made below the destination are gone again. On a small tmpfs of its own when the machine
// allows mounting; otherwise a file-size limit (full) or an unprivileged child (protected).
TEST_F(HostileTest, FailedCopiesSayWhyAndLeaveNoEmptyFolders) {
  RecordingSpec big;
  big.mediaBytes = 256 * 1024;
  WriteRecording(Card("DCIM/100MEDIA/FILE0001.MP4"), t0, 60000, big);
  WriteRecording(Card("DCIM/100MEDIA/FILE0002.MP4"), t0 + 61, 60000, big);
  Open();
  struct Case {
    const char* name;
    bool full;
  };
  for (const Case c : {Case{"full disk", true}, Case{"write-protected", false}}) {
    SCOPED_TRACE(c.name);
    SmallFileSystem small(128);
    std::string destination = small.Available() ? small.path() : target + "/" + c.name;
    fs::create_directories(destination);
    unsigned reasonId = 0;
    // Runs the copy and checks the report; 0 when it is as it must be.
    const auto copyAndCheck = [&]() -> int {
      views.main.messages.clear();
      views.groups.Tick({0});
      if (library.CopyCheckedFiles(destination) != 1) return 1;
      if (views.main.messages.size() != 1) return 2;
      const std::string why = " (" + LoadLangString(reasonId) + ")";
      if (views.main.messages[0].text != ReportHead(212) + Card("DCIM/100MEDIA/FILE0001.MP4") +
                                             why + "\n" + Card("DCIM/100MEDIA/FILE0002.MP4") + why)
        return 3;
      for (const auto& e : fs::directory_iterator(destination))
        if (e.path().filename() != ".filler") return 4;  // no DCIM left behind
      return 0;
    };
    int result = -1;
    if (small.Available()) {
      if (c.full) {
        small.Fill();
        reasonId = 301;
      } else {
        ASSERT_TRUE(small.MakeReadOnly());
        reasonId = 303;
      }
      result = copyAndCheck();
      if (result != 0 && !views.main.messages.empty()) ADD_FAILURE() << views.main.messages[0].text;
    } else if (c.full) {
      reasonId = 304;
      result = RunUnprivileged([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &r);
        return copyAndCheck();
      });
    } else {
      ::chmod(destination.c_str(), 0555);
      reasonId = 302;
      result = RunUnprivileged(copyAndCheck);
    }
    EXPECT_EQ(result, 0);
  }
}

TEST(CopyCancel, ACancelledCopyRemovesItsPartialFileAndKeepsTheOldOne) {
  TempDir dir;
  const std::string source = dir / "big.MP4";
  std::ofstream(source, std::ios::binary) << std::string(24u << 20, 'Z');  // three chunks
  const std::string target = dir / "copy.MP4";
  WriteBytes(target, Bytes{'o', 'l', 'd'});
  std::atomic<bool> cancel{false};
  CopyControl control;
  control.cancel = &cancel;
  control.progress = [&](uint64_t) { cancel = true; };  // the user clicks after the first chunk
  std::string error;
  int errorNumber = 0;
  EXPECT_FALSE(CopyFileReplacing(source, target, error, control, &errorNumber));
  EXPECT_EQ(errorNumber, ECANCELED);
  EXPECT_EQ(ReadFileText(target), "old");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"big.MP4", "copy.MP4"}));

  // A plan cancelled after its first file: the rest is not started, and a folder made for it
  // is not left empty.
  CopyPlan plan{dir / "out", {{source, dir / "out/A/one.MP4"}, {source, dir / "out/B/two.MP4"}}};
  fs::create_directories(plan.destination);
  cancel = false;
  std::vector<int> progress;
  const CopyOutcome outcome = RunCopyPlan(plan, &cancel, [&](int percent) {
    progress.push_back(percent);
    cancel = true;
  });
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.copied, 1);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(progress, (std::vector<int>{50}));
  EXPECT_EQ(ReadFileText(dir / "out/A/one.MP4").size(), 24u << 20);
  EXPECT_FALSE(fs::exists(dir / "out/B"));
}

// ---- settings ----

class HostileSettingsTest : public ::testing::Test {
 protected:
  std::string Get() const { return ReadFileText(path); }
  void Put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  TempDir dir;
  const std::string path = dir / "Tarvik.ini";
};

// A hand-edited map kind out of range is "not set": the default page, never the Google page
// that needs the user's own address.
TEST_F(HostileSettingsTest, MapKindOutOfRangeCountsAsNotSet) {
  const std::pair<const char*, int> cases[] = {
      {"MAP=-5", 2}, {"MAP=-1", 2}, {"MAP=3", 2},  {"MAP=99999999999", 2},
      {"MAP=0", 0},  {"MAP=1", 1},  {"MAP= 1", 1}, {"MAP=-2147483648", 2},
  };
  for (const auto& [line, kind] : cases) {
    SCOPED_TRACE(line);
    Put(std::string("[UI]\n") + line + "\n");
    CAppSetting settings(path, dir / "key");
    EXPECT_EQ(settings.ReadMapKind(), kind);
  }
}

TEST_F(HostileSettingsTest, ConcurrentWritersKeepEveryValue) {
  constexpr int kProcesses = 8;
  constexpr int kWrites = 100;
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      CIniFile ini(path);
      int failed = 0;
      for (int i = 0; i < kWrites; ++i)
        if (!ini.WriteInt("P" + std::to_string(p), "K" + std::to_string(i), p * 1000 + i)) ++failed;
      ::_exit(failed ? 1 : 0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
  }
  CIniFile ini(path);
  int kept = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kWrites; ++i)
      kept += ini.ReadInt("P" + std::to_string(p), "K" + std::to_string(i), -1) == p * 1000 + i;
  EXPECT_EQ(kept, kProcesses * kWrites);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "Tarvik.ini") << "nothing else left in the folder";
}

TEST_F(HostileSettingsTest, LinkedFileIsWrittenThroughAndAReadOnlyOneIsLeftAlone) {
  fs::create_directories(dir / "dotfiles");
  const std::string real = dir / "dotfiles/Tarvik.ini";
  std::ofstream(real) << "[UI]\nMAP=0\n";
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("dotfiles/Tarvik.ini", path);  // relative, as users make them

  CIniFile ini(path);
  ASSERT_TRUE(ini.WriteInt("UI", "MAP", 1));
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(ReadFileText(real), "[UI]\nMAP=1\n");
  EXPECT_EQ(ModeOf(real), 0640u);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "dotfiles"))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Tarvik.ini"});

  // A link to a file not made yet: the file is made where the link points.
  const std::string dangling = dir / "other.ini";
  fs::create_symlink("dotfiles/new.ini", dangling);
  ASSERT_TRUE(CIniFile(dangling).WriteInt("UI", "MAP", 2));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadFileText(dir / "dotfiles/new.ini"), "[UI]\nMAP=2\n");

  // Read-only: through the link or directly, nothing is written and the caller hears so.
  ::chmod(real.c_str(), 0440);
  TraceCapture trace;
  EXPECT_FALSE(ini.WriteInt("UI", "MAP", 3));
  EXPECT_FALSE(CIniFile(real).WriteString("UI", "LANGID", "GER"));
  EXPECT_TRUE(trace.Contains("read-only"));
  EXPECT_EQ(ReadFileText(real), "[UI]\nMAP=1\n");
  EXPECT_EQ(ModeOf(real), 0440u);
}

TEST_F(HostileSettingsTest, NamesThatCannotBeReadBackAreRefused) {
  const std::string original = "[UI]\nMAP=0\n";
  Put(original);
  CIniFile ini(path);
  const std::pair<std::string, std::string> refused[] = {
      {"UI", ";k"},
      {"UI", "#k"},
      {"UI", "[T]"},
      {"UI", "a=b"},
      {"UI", "k\n"},
      {"UI", " k"},
      {"T]", "k"},
      {"U\nI", "k"},
      {"", "k"},
      {"UI", ""},
      {" UI", "k"},
      {"UI", "k\r"},
      {std::string("U\0I", 3), "k"},
  };
  for (const auto& [section, key] : refused) {
    EXPECT_FALSE(ini.WriteString(section, key, "v")) << "[" << section << "] " << key;
  }
  EXPECT_EQ(Get(), original);
  // What is accepted comes back.
  ASSERT_TRUE(ini.WriteString(";T", "k;#[", "v"));
  EXPECT_EQ(ini.ReadString(";T", "k;#[", ""), "v");
}

TEST_F(HostileSettingsTest, RewrittenLinesKeepTheirOwnEnding) {
  Put("[UI]\nMAP=0\r\nLANGID=ENG\n");
  CIniFile ini(path);
  ASSERT_TRUE(ini.WriteInt("UI", "MAP", 1));
  ASSERT_TRUE(ini.WriteString("UI", "LANGID", "GER"));
  ASSERT_TRUE(ini.WriteString("UI", "Folder", "/x"));
  EXPECT_EQ(Get(), "[UI]\nMAP=1\r\nLANGID=GER\nFolder=/x\n");

  Put("[UI]\r\nMAP=0\nLANGID=ENG\r\n");
  ASSERT_TRUE(ini.WriteInt("UI", "MAP", 1));
  EXPECT_EQ(Get(), "[UI]\r\nMAP=1\nLANGID=ENG\r\n");
}

TEST_F(HostileSettingsTest, OverLongClearPasswordIsNotReplacedByACutCopy) {
  const std::string key = dir / "secret.key";
  const std::string longPassword(300, 'p');
  Put("[PROXY]\npassword=" + longPassword + "\n");
  CAppSetting settings(path, key);
  TraceCapture trace;
  EXPECT_EQ(settings.ReadProxyPassword(), std::string(255, 'p'));
  EXPECT_EQ(Get(), "[PROXY]\npassword=" + longPassword + "\n");
  EXPECT_TRUE(trace.Contains("left as it is"));

  // One that fits is sealed as before.
  Put("[PROXY]\npassword=short\n");
  EXPECT_EQ(settings.ReadProxyPassword(), "short");
  EXPECT_EQ(Get().find("short"), std::string::npos);
  EXPECT_EQ(settings.ReadProxyPassword(), "short");
}

TEST_F(HostileSettingsTest, KeyFileOpenToOthersIsMadePrivate) {
  const std::string key = dir / "secret.key";
  CSecretStore store(key);
  std::string sealed, plain;
  ASSERT_TRUE(store.Protect("secret", sealed));
  ASSERT_EQ(ModeOf(key), 0600u);
  for (const mode_t loose : {0644, 0604, 0660}) {
    ::chmod(key.c_str(), loose);
    TraceCapture trace;
    ASSERT_TRUE(store.Unprotect(sealed, plain));
    EXPECT_EQ(plain, "secret");
    EXPECT_EQ(ModeOf(key), 0600u) << std::oct << loose;
    EXPECT_TRUE(trace.Contains("made private")) << trace.Text();
  }
}

}  // namespace
