// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen compiled-in string tables and the lookup with its English fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/settings/appsetting.h"
#include "core/settings/language.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Ids whose text is the same in every language, left to the English table on purpose.
const std::set<unsigned> kLeftToEnglish = {207, 208};  // "HTTP", "SOCKS5"

// The printf conversions of a text, in order ("%s", "%d", ...), so that a translation can never
// hand a formatting call a different argument list than the English text does.
std::string Conversions(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    while (j < text.size() && std::string("0123456789.-+ #lhz").find(text[j]) != std::string::npos)
      ++j;
    if (j < text.size()) out += text.substr(i, j - i + 1) + " ";
    i = j;
  }
  return out;
}

TEST(StringTables, EveryLanguageHasItsTableWithEveryEnglishText) {
  std::vector<unsigned> english = GetStringTableIds(kEnglishLangId);
  ASSERT_FALSE(english.empty());
  EXPECT_EQ(english.front(), 101u);
  EXPECT_GE(english.back(), 212u);  // the program's own texts follow the original ones
  EXPECT_EQ(GetStringTableLangIds().size(), 16u);

  for (int i = 0; i < kLanguageCount; ++i) {
    const LanguageEntry* lang = GetLanguageEntry(i);
    SCOPED_TRACE(lang->code);
    uint16_t langId = MakeLangId(lang->primary, lang->sub);
    std::vector<unsigned> ids = GetStringTableIds(langId);
    ASSERT_FALSE(ids.empty()) << "no table for " << langId;
    std::set<unsigned> have(ids.begin(), ids.end());
    for (unsigned id : english) {
      const std::string* text = FindTableString(langId, id);
      if (i != 0 && kLeftToEnglish.count(id)) {
        EXPECT_EQ(text, nullptr) << id << " is meant to come from English";
        continue;
      }
      ASSERT_NE(text, nullptr) << "missing " << id;
      EXPECT_FALSE(text->empty()) << id;
      EXPECT_EQ(Conversions(*text), Conversions(*FindTableString(kEnglishLangId, id))) << id;
    }
    for (unsigned id : ids) EXPECT_TRUE(std::binary_search(english.begin(), english.end(), id));
  }
}

TEST(StringTables, SourceFilesAreWellFormed) {
  // The loader skips what it cannot parse; here every line must be meant.
  int files = 0;
  for (const auto& entry :
       fs::directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "resources/strings")) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line;
    std::set<unsigned> seen;
    int tables = 0;
    while (std::getline(in, line)) {
      EXPECT_TRUE(line.empty() || line.back() != '\r');
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("@table ", 0) == 0) {
        ++tables;
        continue;
      }
      size_t eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << line;
      unsigned id = static_cast<unsigned>(std::stoul(line.substr(0, eq)));
      EXPECT_EQ(std::to_string(id), line.substr(0, eq)) << line;
      EXPECT_TRUE(id >= 101 && id <= 999) << line;
      EXPECT_TRUE(seen.insert(id).second) << "duplicate " << id;
      EXPECT_NE(line.back(), ' ') << line;
    }
    EXPECT_EQ(tables, 1);
  }
  EXPECT_EQ(files, 16);
}

TEST(StringTables, QuotedTextsAndMapLanguageCodes) {
  struct Case {
    uint16_t langId;
    unsigned id;
    const char* text;
  } cases[] = {
      {1033, 101, "&About Tarvik..."},
      {1033, 102, "Media player encountered a error."},
      {1033, 125, "Save KML file: %s OK."},
      {1033, 126, "Save KML file:%s Failed."},
      {1033, 135, "No seletected files. Please select some files and try this operation again."},
      {1033, 141, "File \"%s\" is already exist. Are you sure to overwrite it?"},
      {1033, 210, "The file has no GPS information and cannot be played"},
      {1033, 212, "These files could not be copied:\n%s"},
      {1031, 101, "&Über Tarvik…"},
      {1031, 110, "Konfig"},
      {1033, 211, "en"},
      {2052, 211, "zh-CN"},
      {1028, 211, "zh-TW"},
      {1034, 211, "es"},
      {1049, 211, "ru"},
      {2070, 211, "pt"},
      {1041, 211, "ja"},
      {1031, 211, "de"},
      {1036, 211, "fr"},
      {1042, 211, "ko"},
      {1040, 211, "it"},
      {1062, 211, "lv"},
      {1045, 211, "pl"},
      {1048, 211, "ro"},
      {1051, 211, "sk"},
      {1058, 211, "uk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.langId) + "/" + std::to_string(c.id));
    EXPECT_EQ(LoadLangStringFor(c.langId, c.id), c.text);
  }
}

TEST(StringTables, LookupFallsBackToEnglish) {
  // Spanish and Italian live under their neutral sublanguage and are found from 1034 / 1040.
  EXPECT_EQ(LoadLangStringFor(1034, 108), "Cancelar");
  EXPECT_EQ(LoadLangStringFor(1040, 108), "Annulla");
  EXPECT_EQ(LoadLangStringFor(3082, 108), "Cancelar");  // another Spanish variant
  // A text the German table lacks, a language without any table, an id nobody has.
  EXPECT_EQ(FindTableString(1031, 208), nullptr);
  EXPECT_EQ(LoadLangStringFor(1031, 208), "SOCKS5");
  EXPECT_EQ(LoadLangStringFor(1043, 108), "Cancel");
  EXPECT_EQ(LoadLangStringFor(1031, 150), "");
  EXPECT_EQ(LoadLangStringFor(1031, 9999), "");
}

TEST(StringTables, LoadLangStringFollowsTheCurrentLanguage) {
  // The process-wide settings take their file from the working directory of their creation;
  // create them in a folder of this test so that nothing else sees the language change.
  tarvik::test::TempDir tmp;
  fs::path previous = fs::current_path();
  fs::current_path(tmp.path());
  CAppSetting& settings = CAppSetting::GetInstance();
  fs::current_path(previous);
  ASSERT_EQ(settings.GetIniPath(), tmp / "Tarvik.ini");

  EXPECT_EQ(LoadLangString(110), "Config");
  ASSERT_TRUE(settings.SaveLanguage(7));
  EXPECT_EQ(LoadLangString(110), "Konfig");
  EXPECT_EQ(LoadLangString(207), "HTTP");
  ASSERT_TRUE(settings.SaveLanguage(1));
  EXPECT_EQ(LoadLangString(108), "取消");
}

TEST(DesktopLanguage, NearestInterfaceLanguageOfTheLocaleEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* code;
  };
  const Case cases[] = {
      {"", "", "de_DE.UTF-8", "GER"},
      {"", "", "de_AT@euro", "GER"},  // another territory, a modifier
      {"", "", "pt_BR.UTF-8", "POR"},
      {"", "", "fr", "FRA"},  // a language alone
      {"", "", "ja_JP.eucJP", "JPN"},
      {"", "", "zh_CN.UTF-8", "CHS"},
      {"", "", "zh_SG", "CHS"},
      {"", "", "zh_TW.UTF-8", "CHT"},
      {"", "", "zh_HK", "CHT"},
      {"", "", "zh", "CHS"},
      {"", "", "sk_SK.UTF-8", "SLV"},  // Slovak, whatever the table's code suggests
      {"", "", "cs_CZ.UTF-8", "SLV"},  // Czech reads Slovak
      {"", "", "lv_LV.UTF-8", "LAT"},
      {"", "", "uk_UA.UTF-8", "UKR"},
      {"", "", "KO_kr.utf8", "KOR"},   // case of the language ignored
      {"", "", "nl_NL.UTF-8", "ENG"},  // not among the sixteen
      {"", "", "C.UTF-8", "ENG"},
      {"", "", "POSIX", "ENG"},
      {"", "", "", "ENG"},                                   // nothing set
      {"", "", "_DE", "ENG"},                                // no language
      {"", "it_IT.UTF-8", "de_DE.UTF-8", "ITA"},             // LC_MESSAGES before LANG
      {"ru_RU.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8", "RUS"},  // LC_ALL before both
      {"C", "", "de_DE.UTF-8", "ENG"},  // LC_ALL=C wins: the user asked for no translation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll) + " | " + c.lcMessages + " | " + c.lang);
    const LanguageEntry* entry =
        GetLanguageEntry(LanguageIndexForLocale(c.lcAll, c.lcMessages, c.lang));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->code, c.code);
  }
}

TEST(DesktopLanguage, TakenOnlyWhenTheSettingsNameNoLanguage) {
  tarvik::test::TempDir tmp;
  const std::string ini = tmp / "Tarvik.ini";
  {
    std::ofstream(ini) << "";  // the file a first start creates
    CAppSetting fresh(ini, tmp / "key");
    EXPECT_TRUE(fresh.SaveLanguageIfUnset(CLanguage::FindCode("GER")));
    EXPECT_EQ(fresh.GetLanguageIndex(), CLanguage::FindCode("GER"));
  }
  {
    // Stored, and kept against a later desktop language.
    CAppSetting again(ini, tmp / "key");
    EXPECT_EQ(again.GetLanguageIndex(), CLanguage::FindCode("GER"));
    EXPECT_FALSE(again.SaveLanguageIfUnset(CLanguage::FindCode("FRA")));
    EXPECT_EQ(again.GetLanguageIndex(), CLanguage::FindCode("GER"));
  }
  {
    // A chosen English is a choice too.
    std::ofstream(ini) << "[UI]\nLANGID=ENG\n";
    CAppSetting english(ini, tmp / "key");
    EXPECT_FALSE(english.SaveLanguageIfUnset(CLanguage::FindCode("JPN")));
    EXPECT_EQ(english.GetLanguageIndex(), 0);
  }
}

}  // namespace
