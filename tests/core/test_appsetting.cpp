// SPDX-License-Identifier: GPL-3.0-or-later
// The settings object: defaults, normalisation of what the file holds, the working-directory
// file, the sealed proxy password, the window rectangle and the KML folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/appsetting.h"
#include "settingsfile.h"

namespace fs = std::filesystem;

namespace {

// Checks CAppSetting against a real settings file in a temporary folder. Tests plant text with Put
// and look at what the readers return, or call the savers and compare the raw text from Get. Bad
// values are mostly corrected on reading, so a saver may succeed with a value that comes back
// different. The language is the exception to reading on demand: it is taken from the file once,
// when the object is created. The proxy password also needs the key file at key_, which is created
// by saving a password and never by reading one.
class AppSettingTest : public tarvik::test::SettingsFileTest {
 protected:
  // This initialiser runs before SetUp, so dir_ has to be filled in when the base class is
  // constructed.
  const std::string key_ = dir_ + "/config/TarvikPlayer/secret.key";
};

TEST_F(AppSettingTest, NoFileGivesTheDefaults) {
  CAppSetting s(ini_, key_);
  EXPECT_EQ(s.GetLanguageIndex(), 0);
  EXPECT_EQ(s.GetLangId(), 1033);
  EXPECT_EQ(s.ReadMapKind(), 2);
  EXPECT_TRUE(s.ReadMapEnable());
  EXPECT_TRUE(s.ReadGsensorEnable());
  EXPECT_EQ(s.ReadFolder(), "");
  EXPECT_EQ(s.ReadGoogleUrl(), "");
  EXPECT_EQ(s.ReadProxyStatus(), 0);
  EXPECT_EQ(s.ReadProxyUrl(), "");
  EXPECT_EQ(s.ReadProxyPort(), "");
  EXPECT_EQ(s.ReadProxyUser(), "");
  EXPECT_EQ(s.ReadProxyPassword(), "");
  WindowRect r;
  EXPECT_TRUE(s.ReadWindowRect(r, 1920, 1080));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 560);
  EXPECT_FALSE(fs::exists(ini_));  // reading never creates the file
  EXPECT_FALSE(fs::exists(key_));
}

TEST_F(AppSettingTest, ValuesAreNormalisedOnRead) {
  // An unusable map kind falls back to the default 2, while the proxy status is clamped to its
  // range: 7 becomes 2 and -1 becomes 0. MAP=x counts as not set, not as the valid kind 0. For the
  // flags only 0 means off, so 2 and -4 are on. The third row shows that section and key names
  // match in any case.
  struct Case {
    const char* file;
    int map;
    int status;
    bool mapEnable;
    bool gsensorEnable;
  } cases[] = {
      {"[UI]\nMAP=5\n[PROXY]\nstatus=7\n", 2, 2, true, true},
      {"[UI]\nMAP=-3\nMAP_ENABLE=0\n[PROXY]\nstatus=-1\n", 2, 0, false, true},
      {"[ui]\nmap=1\nmap_enable=2\ngsnr_enable=0\n[proxy]\nSTATUS=1\n", 1, 1, true, false},
      {"[UI]\nMAP=x\nMAP_ENABLE=-4\n[PROXY]\nstatus=\n", 2, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Put(c.file);
    CAppSetting s(ini_, key_);
    EXPECT_EQ(s.ReadMapKind(), c.map);
    EXPECT_EQ(s.ReadProxyStatus(), c.status);
    EXPECT_EQ(s.ReadMapEnable(), c.mapEnable);
    EXPECT_EQ(s.ReadGsensorEnable(), c.gsensorEnable);
  }
}

TEST_F(AppSettingTest, FlagsAreWrittenBackAsZeroOrOne) {
  Put("[UI]\nMAP_ENABLE=2\nGSNR_ENABLE=17\n");
  CAppSetting s(ini_, key_);
  // The 2 in the file reads as true and goes back as 1; the 17 also reads as true, is negated and
  // goes back as 0.
  ASSERT_TRUE(s.SaveMapEnable(s.ReadMapEnable()));
  ASSERT_TRUE(s.SaveGsensorEnable(!s.ReadGsensorEnable()));
  EXPECT_EQ(Get(), "[UI]\nMAP_ENABLE=1\nGSNR_ENABLE=0\n");
  // Saving an out-of-range value still reports success. The correction shows on the next read: 4
  // gives the default kind 2, and -2 is clamped to status 0.
  ASSERT_TRUE(s.SaveMapKind(4));
  ASSERT_TRUE(s.SaveProxyStatus(-2));
  EXPECT_EQ(s.ReadMapKind(), 2);
  EXPECT_EQ(s.ReadProxyStatus(), 0);
}

TEST_F(AppSettingTest, LanguageIsReadOnceAndMatchedExactly) {
  // A code that is not in the table gives index 0. The space before UKR does not hinder the match,
  // but one extra letter behind it does.
  struct Case {
    const char* langId;
    int index;
    uint16_t id;
  } cases[] = {
      {"ENG", 0, 1033},  {"eng", 0, 1033},   {"GER", 7, 1031},  {"ESP", 3, 1034},
      {"UKR", 15, 1058}, {" UKR", 15, 1058}, {"UKRx", 0, 1033}, {"", 0, 1033},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.langId);
    Put(std::string("[UI]\nLANGID=") + c.langId + "\n");
    CAppSetting s(ini_, key_);
    EXPECT_EQ(s.GetLanguageIndex(), c.index);
    EXPECT_EQ(s.GetLangId(), c.id);
  }

  Put("[UI]\nLANGID=ENG\n");
  CAppSetting s(ini_, key_);
  ASSERT_TRUE(s.SaveLanguage(7));
  EXPECT_EQ(s.GetLangId(), 1031);
  EXPECT_EQ(Get(), "[UI]\nLANGID=GER\n");
  // Valid indexes are 0 to 15, so 16 is the first one refused. A refused save keeps the language
  // set before.
  EXPECT_FALSE(s.SaveLanguage(16));
  EXPECT_FALSE(s.SaveLanguage(-1));
  EXPECT_EQ(s.GetLanguageIndex(), 7);
  Put("[UI]\nLANGID=FRA\n");
  EXPECT_EQ(s.GetLanguageIndex(), 7);  // not read again after creation
}

TEST_F(AppSettingTest, LanguageTableLookups) {
  EXPECT_EQ(CAppSetting::GetLanguageCount(), 16);
  EXPECT_EQ(CAppSetting::GetDefaultLangId(), 1033);
  EXPECT_EQ(CAppSetting::GetLanguageCode(1), "CHS");
  EXPECT_EQ(CAppSetting::GetLanguageCode(14), "SLV");
  // An index past the end gives an empty string, as does a code in the wrong case below.
  EXPECT_EQ(CAppSetting::GetLanguageCode(16), "");
  EXPECT_EQ(CAppSetting::GetLanguageName("GER"), "Deutsch");
  EXPECT_EQ(CAppSetting::GetLanguageName("ROM"), "Română");
  EXPECT_EQ(CAppSetting::GetLanguageName("ger"), "");

  CLanguage lang;
  EXPECT_EQ(lang.GetIndex(), 0);
  EXPECT_FALSE(lang.SetCode("Eng"));
  EXPECT_TRUE(lang.SetCode("POR"));
  EXPECT_EQ(lang.GetLangId(), 2070);
  // A failed setter leaves the object as it was: POR is index 5, and it stays 5 after the refused
  // 16.
  EXPECT_FALSE(lang.SetIndex(16));
  EXPECT_EQ(lang.GetIndex(), 5);
}

TEST_F(AppSettingTest, FolderThatNoLongerExistsReadsAndSavesAsEmpty) {
  std::string folder = dir_ + "/recordings";
  fs::create_directory(folder);
  CAppSetting s(ini_, key_);
  ASSERT_TRUE(s.SaveFolder(folder));
  EXPECT_EQ(s.ReadFolder(), folder);
  // The existence check is made on each read, so a folder that was valid when saved reads as empty
  // once it is gone.
  fs::remove(folder);
  EXPECT_EQ(s.ReadFolder(), "");
  // Saving a missing folder succeeds but stores an empty value, which also wipes the path saved
  // earlier.
  ASSERT_TRUE(s.SaveFolder(dir_ + "/gone"));
  EXPECT_EQ(Get(), "[UI]\nFolder=\n");
}

TEST_F(AppSettingTest, StringsAreCutToTheirReadBuffers) {
  CAppSetting s(ini_, key_);
  ASSERT_TRUE(s.SaveGoogleUrl(std::string(300, 'u')));
  ASSERT_TRUE(s.SaveProxyUser(std::string(300, 'u')));
  // Each ü takes two bytes in UTF-8, so the limit of 255 characters leaves 510 bytes. A limit
  // counted in bytes would return half as much and split the last character.
  std::string umlauts;
  for (int i = 0; i < 300; ++i) umlauts += "ü";
  ASSERT_TRUE(s.SaveProxyUrl(umlauts));
  EXPECT_EQ(s.ReadGoogleUrl(), std::string(255, 'u'));
  EXPECT_EQ(s.ReadProxyUser(), std::string(255, 'u'));
  EXPECT_EQ(s.ReadProxyUrl(), umlauts.substr(0, 255 * 2));
}

TEST_F(AppSettingTest, WindowRectangleComesBackInsideTheScreen) {
  // The size is settled first, at least 800 x 560 but never more than the screen, then the window
  // is moved inside. In the bottom right row the 800 x 560 window moves to left 1920 - 800 = 1120
  // and top 1080 - 560 = 520. In the last row the width is 4294967295, which does not fit an int,
  // so the subtraction needs a wider type.
  struct Case {
    const char* name;
    int left, top, right, bottom;
    int screenW, screenH;
    WindowRect expected;
  } cases[] = {
      {"fits as stored", 100, 50, 1100, 750, 1920, 1080, {100, 50, 1100, 750}},
      {"too small grows to 800 x 560", 10, 20, 200, 100, 1920, 1080, {10, 20, 810, 580}},
      {"wider than the screen", 300, 0, 2700, 600, 1920, 1080, {0, 0, 1920, 600}},
      {"left of the screen", -500, 40, 300, 600, 1920, 1080, {0, 40, 800, 600}},
      {"off the bottom right", 1800, 1000, 2600, 1560, 1920, 1080, {1120, 520, 1920, 1080}},
      {"screen smaller than the minimum", 0, 0, 800, 560, 640, 480, {0, 0, 640, 480}},
      {"extreme values", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1920, 1080, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream f;
    f << "[WINPOS]\nLEFT=" << c.left << "\nTOP=" << c.top << "\nRIGHT=" << c.right
      << "\nBOTTOM=" << c.bottom << "\n";
    Put(f.str());
    CAppSetting s(ini_, key_);
    WindowRect r;
    EXPECT_TRUE(s.ReadWindowRect(r, c.screenW, c.screenH));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }

  CAppSetting s(ini_, key_);
  // Saving stores the rectangle unchanged, -8 included; only reading fits it to a screen, whose
  // size may differ next time.
  ASSERT_TRUE(s.SaveWindowRect({-8, 12, 1000, 700}));
  EXPECT_EQ(Get(), "[WINPOS]\nLEFT=-8\nTOP=12\nRIGHT=1000\nBOTTOM=700\n");
}

TEST_F(AppSettingTest, PaneSizesComeBackAsSavedAndBrokenValuesAsDefaults) {
  {
    CAppSetting s(ini_, key_);
    const PaneSizes none = s.ReadPaneSizes();
    EXPECT_EQ(none.mapWidth, 240);
    EXPECT_EQ(none.mapHeight, 240);
    EXPECT_EQ(none.groupListHeight, 120);
    // A drag in a large window gives fractions of the smallest window's pixels; a gap dragged
    // past its end a negative wanted size, which the layout clamps.
    ASSERT_TRUE(s.SavePaneSizes({312.5, 180.25, -4}));
  }
  CAppSetting s(ini_, key_);
  const PaneSizes back = s.ReadPaneSizes();
  EXPECT_EQ(back.mapWidth, 312.5);
  EXPECT_EQ(back.mapHeight, 180.25);
  EXPECT_EQ(back.groupListHeight, -4);

  Put("[PANES]\nMapWidth=12,5\nMapHeight=1e300\nGroupListHeight=nan\n");
  CAppSetting broken(ini_, key_);
  const PaneSizes fallback = broken.ReadPaneSizes();
  EXPECT_EQ(fallback.mapWidth, 240);
  EXPECT_EQ(fallback.mapHeight, 240);
  EXPECT_EQ(fallback.groupListHeight, 120);
}

TEST_F(AppSettingTest, FileLivesInTheWorkingDirectoryOfCreation) {
  fs::path previous = fs::current_path();
  fs::create_directories(dir_ + "/a");
  fs::create_directories(dir_ + "/b");

  fs::current_path(dir_ + "/a");
  CAppSetting first(CAppSetting::IniPathInWorkingDirectory(), key_);
  fs::current_path(dir_ + "/b");
  CAppSetting second(CAppSetting::IniPathInWorkingDirectory(), key_);
  // The first object keeps its file although the working directory changed.
  bool saved = first.SaveMapKind(1) && second.SaveMapKind(0);
  // The working directory belongs to the whole process, so it is restored before the first ASSERT,
  // which would leave the test early. That is why the results of the saves are only collected
  // until here.
  fs::current_path(previous);

  ASSERT_TRUE(saved);
  EXPECT_EQ(first.GetIniPath(), dir_ + "/a/Tarvik.ini");
  EXPECT_EQ(second.GetIniPath(), dir_ + "/b/Tarvik.ini");
  EXPECT_EQ(first.ReadMapKind(), 1);
  EXPECT_EQ(second.ReadMapKind(), 0);
}

TEST_F(AppSettingTest, ProcessWideObjectIsOneAndKeepsItsPath) {
  // The path is fixed by the first call in the process, hence the call before the directory
  // changes. The check at the end needs any earlier first use to have happened in this same
  // directory.
  CAppSetting& a = CAppSetting::GetInstance();
  fs::path previous = fs::current_path();
  fs::current_path(dir_);
  CAppSetting& b = CAppSetting::GetInstance();
  fs::current_path(previous);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(b.GetIniPath(), (previous / "Tarvik.ini").string());
}

TEST_F(AppSettingTest, PasswordIsStoredSealed) {
  CAppSetting s(ini_, key_);
  // Besides a non-ASCII letter, it holds characters with a meaning in INI files: the equals sign,
  // the semicolon and the brackets.
  const std::string password = "pa$$ wörd=;[x]";
  ASSERT_TRUE(s.SaveProxyPassword(password));

  std::string file = Get();
  EXPECT_EQ(file.find("pa$$"), std::string::npos);
  EXPECT_NE(file.find(std::string("password=") + CSecretStore::kPrefix), std::string::npos);
  EXPECT_EQ(s.ReadProxyPassword(), password);
  // A new object has only the two files to work from, so this shows that nothing needed to open
  // the password is kept in memory.
  EXPECT_EQ(CAppSetting(ini_, key_).ReadProxyPassword(), password);

  struct stat st {};
  ASSERT_EQ(stat(key_.c_str(), &st), 0);
  // The key opens the stored password, so only its owner may read or write it. The mask also
  // covers the set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // Sealing twice gives different text (fresh nonce) under the same key.
  ASSERT_TRUE(s.SaveProxyPassword(password));
  EXPECT_NE(Get(), file);
  EXPECT_EQ(s.ReadProxyPassword(), password);

  // Another user's key (or a lost one) cannot open it, and nothing gets replaced by reading.
  CAppSetting other(ini_, dir_ + "/otherkey");
  EXPECT_EQ(other.ReadProxyPassword(), "");
  EXPECT_FALSE(fs::exists(dir_ + "/otherkey"));
  std::string tampered = Get();
  // Flipping one bit, 12 characters on from the start of the prefix, must give an empty password
  // and not a garbled one.
  tampered[tampered.find(CSecretStore::kPrefix) + 12] ^= 1;
  Put(tampered);
  EXPECT_EQ(s.ReadProxyPassword(), "");

  ASSERT_TRUE(s.SaveProxyPassword(""));
  EXPECT_EQ(s.ReadProxyPassword(), "");
}

TEST_F(AppSettingTest, PlainPasswordOfAnOlderFileIsReadAndSealed) {
  Put("[PROXY]\nstatus=1\nuser=bob\npassword=hunter2\n");
  CAppSetting s(ini_, key_);
  // Reading has a side effect here: a value without the prefix is returned as it stands and at
  // once replaced in the file by its sealed form. The second read below goes through the sealed
  // value.
  EXPECT_EQ(s.ReadProxyPassword(), "hunter2");
  std::string file = Get();
  EXPECT_EQ(file.find("hunter2"), std::string::npos);
  // Searching backwards from position 0 tests for a beginning: the other keys keep their values
  // and their order when the password is rewritten.
  EXPECT_EQ(file.rfind("[PROXY]\nstatus=1\nuser=bob\npassword=", 0), 0u);
  EXPECT_EQ(s.ReadProxyPassword(), "hunter2");
}

TEST_F(AppSettingTest, PasswordIsNotSavedWhenItCannotBeSealed) {
  Put("[PROXY]\npassword=\n");
  // The key's folder cannot be created: a file is in the way.
  std::ofstream(dir_ + "/blocker") << "x";
  CAppSetting s(ini_, dir_ + "/blocker/secret.key");
  // Without a key the save has to fail and leave the file untouched; it must not fall back to
  // storing plain text.
  EXPECT_FALSE(s.SaveProxyPassword("secret"));
  EXPECT_EQ(Get(), "[PROXY]\npassword=\n");

  // A key file that is not a key is never replaced (that would orphan what it sealed).
  std::ofstream(dir_ + "/shortkey") << "short";
  CAppSetting t(ini_, dir_ + "/shortkey");
  EXPECT_FALSE(t.SaveProxyPassword("secret"));
  EXPECT_EQ(Get(), "[PROXY]\npassword=\n");
}

TEST_F(AppSettingTest, KmlFolderIsCreatedBelowTheDocuments) {
  std::string path;
  // Creates the missing levels in one call and returns the path with a closing slash, so a file
  // name can be appended directly.
  EXPECT_TRUE(CAppSetting::GetKmlFolder(dir_ + "/Documents", path));
  EXPECT_EQ(path, dir_ + "/Documents/Tarvik/KML/");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(CAppSetting::GetKmlFolder(dir_ + "/Documents/", path));  // exists already
  EXPECT_EQ(path, dir_ + "/Documents/Tarvik/KML/");

  // No documents folder clears the result, which still held the path of the previous call.
  EXPECT_FALSE(CAppSetting::GetKmlFolder("", path));
  EXPECT_EQ(path, "");
  std::ofstream(dir_ + "/file") << "x";
  // Here creation fails but the path is filled in all the same, so callers have to go by the
  // return value and not by an empty path.
  EXPECT_FALSE(CAppSetting::GetKmlFolder(dir_ + "/file", path));
  EXPECT_EQ(path, dir_ + "/file/Tarvik/KML/");
}

}  // namespace
