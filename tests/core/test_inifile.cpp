// SPDX-License-Identifier: GPL-3.0-or-later
// The INI reader/writer: private-profile lookups, byte-preserving writes, atomic replacement and
// files that are not what an INI file should be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/inifile.h"
#include "settingsfile.h"

namespace fs = std::filesystem;

namespace {

// Pins down how CIniFile reads and rewrites an INI file by laying bytes on disk, calling the class
// and comparing the raw contents afterwards. Put and Get store and fetch the file as it is, so
// line endings and comments count byte for byte. Reads are checked for falling back to the
// caller's default, writes for returning false and leaving the old contents alone when they cannot
// succeed. Several tests read through the object that has just written, so a write must be visible
// to it at once.
class IniFileTest : public tarvik::test::SettingsFileTest {
 protected:
  const std::string& path_ = ini_;
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndWritingCreatesIt) {
  CIniFile ini(path_);
  EXPECT_EQ(ini.ReadInt("UI", "MAP", 7), 7);
  EXPECT_EQ(ini.ReadString("UI", "LANGID", "ENG"), "ENG");
  // Checked before the first write: a lookup that falls back to its default must not create the
  // file.
  EXPECT_FALSE(fs::exists(path_));

  ASSERT_TRUE(ini.WriteInt("UI", "MAP", -3));
  ASSERT_TRUE(ini.WriteString("PROXY", "url", "proxy.example:8080"));
  EXPECT_EQ(Get(), "[UI]\nMAP=-3\n[PROXY]\nurl=proxy.example:8080\n");
  // Section and key names match without regard to case, although the file keeps the spelling of
  // the write that created them.
  EXPECT_EQ(ini.ReadInt("ui", "map", 0), -3);
  EXPECT_EQ(ini.ReadString("proxy", "URL", ""), "proxy.example:8080");
}

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsEverythingElse) {
  const std::string original =
      "; written by hand\n"
      "[Other]\n"
      "MAP=9\n"
      "\n"
      "[ui]\n"
      "  Map = 0\n"
      "junk line without equals\n"
      "LANGID=GER\n"
      "\n"
      "; trailing comment\n";
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
  } cases[] = {
      // existing key: only its line changes, spelled as the file spells it
      {"UI", "MAP", "1",
       [&] {
         std::string s = original;
         // The nine characters replaced include the indent and the blanks around the equals sign,
         // so a rewritten line loses its padding but keeps the name "Map". MAP=9 under [Other]
         // must stay, which shows that the search is bound to the section.
         s.replace(s.find("  Map = 0"), 9, "Map=1");
         return s;
       }()},
      // new key in an existing section: after its last line that is no blank or comment
      {"UI", "Folder", "/media/card",
       [&] {
         std::string s = original;
         // The match begins at the line break that forms the blank line, so the new key lands
         // directly after LANGID=GER and the blank line still separates it from the comment.
         s.insert(s.find("\n; trailing"), "Folder=/media/card\n");
         return s;
       }()},
      // new section: appended
      {"WINPOS", "LEFT", "12", original + "[WINPOS]\nLEFT=12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    // Each case starts from the same bytes, otherwise an earlier write would show up in the next
    // expected text.
    Put(original);
    CIniFile ini(path_);
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(Get(), c.expected);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "?"), c.value);
  }
}

TEST_F(IniFileTest, CrlfFileStaysCrlf) {
  Put("\xEF\xBB\xBF[UI]\r\nMAP=0\r\n[PROXY]\r\nurl=a\r\n");
  CIniFile ini(path_);
  EXPECT_EQ(ini.ReadInt("UI", "MAP", 5), 0);  // the byte-order mark does not hide the section
  EXPECT_EQ(ini.ReadString("PROXY", "url", ""), "a");
  ASSERT_TRUE(ini.WriteInt("UI", "MAP", 1));
  ASSERT_TRUE(ini.WriteString("UI", "LANGID", "FRA"));
  // Both the changed and the added line end in CRLF, the byte-order mark stays in front, and
  // LANGID goes before [PROXY] because it belongs to [UI].
  EXPECT_EQ(Get(), "\xEF\xBB\xBF[UI]\r\nMAP=1\r\nLANGID=FRA\r\n[PROXY]\r\nurl=a\r\n");
}

TEST_F(IniFileTest, GarbledFilesReadAsDefaultsOrFirstValues) {
  std::string junk;
  // 73 is odd, so the low byte runs through all 256 values before repeating, 16 times in 4096
  // steps. The junk therefore holds NULs, line breaks and brackets too.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 73 + 11) & 0xFF);
  // The first match wins for keys and sections alike: LANGID in a second [ui] is not found, so the
  // default is returned. An empty MAP gives the default, while an empty LANGID gives an empty
  // string. A number too large for an int is held at 2147483647.
  struct Case {
    const char* name;
    std::string content;
    int map;             // UI/MAP with default 42
    std::string langId;  // UI/LANGID with default "ENG"
  } cases[] = {
      {"binary junk around a good section", junk + "\n[UI]\nMAP=1\nLANGID=KOR\n" + junk, 1, "KOR"},
      {"one very long line", std::string(1 << 20, 'x') + "\n[UI]\nMAP=1\n", 1, "ENG"},
      {"very long value", "[UI]\nLANGID=" + std::string(100000, 'Q') + "\n", 42,
       std::string(63, 'Q')},
      {"NUL bytes inside lines", std::string("[UI]\nMAP=1\0\0\nLANGID=E\0NG\n", 24), 1,
       std::string("E\0NG", 4)},
      {"duplicate keys", "[UI]\nMAP=1\nMAP=0\nLANGID=RUS\nlangid=JPN\n", 1, "RUS"},
      {"duplicate sections", "[UI]\nMAP=1\n[ui]\nMAP=0\nLANGID=JPN\n", 1, "ENG"},
      {"section without closing bracket", "[UI\nMAP=1\n", 42, "ENG"},
      {"keys before any section", "MAP=1\nLANGID=CHS\n[UI]\n", 42, "ENG"},
      {"empty and non-numeric values", "[UI]\nMAP=\nLANGID=\n", 42, ""},
      {"text after the number", "[UI]\nMAP= 7 ; seven\n", 7, "ENG"},
      {"number out of range", "[UI]\nMAP=99999999999999999999\n", 2147483647, "ENG"},
      {"blanks around names", "  [ ui ]  \n\t map \t=\t-1  \n", -1, "ENG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.content);
    CIniFile ini(path_);
    EXPECT_EQ(ini.ReadInt("UI", "MAP", 42), c.map);
    // The size of 64 counts a terminator, so the value of 100000 letters comes back as 63.
    EXPECT_EQ(ini.ReadString("UI", "LANGID", "ENG", 64), c.langId);
    // A write into such a file works and keeps what it cannot understand.
    ASSERT_TRUE(ini.WriteString("PROXY", "user", "me"));
    // PROXY is in none of these files, so the write appends a section and the old content must
    // remain as an exact prefix.
    EXPECT_EQ(Get().substr(0, c.content.size()), c.content);
    EXPECT_EQ(ini.ReadString("PROXY", "user", ""), "me");
  }
}

// The size argument counts characters plus one for a terminator. Size 5 keeps four characters of
// "äöü日本", which are 2+2+2+3 = 9 bytes in UTF-8. Bytes that form no valid character count one
// each, and a default is cut like a stored value.
TEST_F(IniFileTest, StringsAreCutToTheirBufferByCharacters) {
  Put("[PROXY]\nurl=abcdef\nuser=äöü日本\nbad=\xC3\xC3\xC3\n");
  CIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("PROXY", "url", "", 4), "abc");
  EXPECT_EQ(ini.ReadString("PROXY", "url", "", 7), "abcdef");
  EXPECT_EQ(ini.ReadString("PROXY", "user", "", 5), "äöü日");  // never half a character
  EXPECT_EQ(ini.ReadString("PROXY", "bad", "", 3), "\xC3\xC3");
  EXPECT_EQ(ini.ReadString("PROXY", "none", "defaultvalue", 5), "defa");
}

TEST_F(IniFileTest, RefusesWhatWouldCorruptTheFile) {
  const std::string original = "[UI]\nMAP=0\n";
  Put(original);
  CIniFile ini(path_);
  // A line break in a value would smuggle in keys of its own.
  EXPECT_FALSE(ini.WriteString("UI", "Folder", "/x\n[PROXY]\npassword=stolen"));
  EXPECT_FALSE(ini.WriteString("UI", "Folder", "/x\r"));
  // The explicit length of 4 carries the NUL into the string; a plain literal would end at "/x"
  // and be a valid value.
  EXPECT_FALSE(ini.WriteString("UI", "Folder", std::string("/x\0y", 4)));
  // A bracket would end the section name early and an equals sign the key, so neither name could
  // be found again.
  EXPECT_FALSE(ini.WriteString("U]I", "MAP", "1"));
  EXPECT_FALSE(ini.WriteString("UI", "MA=P", "1"));
  EXPECT_FALSE(ini.WriteString("", "MAP", "1"));
  EXPECT_FALSE(ini.WriteString("UI", "", "1"));
  EXPECT_EQ(Get(), original);
}

TEST_F(IniFileTest, ReplacesTheFileAtomically) {
  Put("[UI]\nMAP=0\n");
  // 0640 differs from the 0600 of mkstemp and from the 0644 that a umask of 022 usually gives, so
  // finding it again shows that the mode was carried over.
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);

  CIniFile ini(path_);
  ASSERT_TRUE(ini.WriteInt("UI", "MAP", 1));

  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  // The old file still holds its inode number while its replacement is being written beside it, so
  // the two must differ.
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file was renamed into place
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "Tarvik.ini");
  }
  EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST_F(IniFileTest, UnwritableOrUnreadablePathsFailWithoutDamage) {
  CIniFile inMissingFolder(dir_ + "/missing/Tarvik.ini");
  EXPECT_FALSE(inMissingFolder.WriteInt("UI", "MAP", 1));
  EXPECT_EQ(inMissingFolder.ReadInt("UI", "MAP", 3), 3);

  // A path that exists but cannot be read as a file is neither read nor replaced.
  fs::create_directory(path_);
  fs::path inside = fs::path(path_) / "keep";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // INI calls run.
  std::ofstream(inside) << "x";
  CIniFile onFolder(path_);
  EXPECT_EQ(onFolder.ReadInt("UI", "MAP", 3), 3);
  EXPECT_FALSE(onFolder.WriteInt("UI", "MAP", 1));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_TRUE(fs::exists(inside));
}

}  // namespace
