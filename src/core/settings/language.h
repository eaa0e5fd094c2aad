// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen interface languages and the compiled-in string tables of the program's own texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One entry of the language table. The identifier packs sublanguage * 1024 + primary language;
// stringTable is the language number under which that language's texts are stored.
struct LanguageEntry {
  const char* code;         // "ENG", "CHS", ...
  const char* displayName;  // the language's own name, UTF-8
  uint16_t primary;
  uint16_t sub;
  uint16_t stringTable;
};

inline constexpr int kLanguageCount = 16;
inline constexpr uint16_t kEnglishLangId = 1033;

// Entry index (0..15) or nullptr.
const LanguageEntry* GetLanguageEntry(int index);

inline uint16_t MakeLangId(uint16_t primary, uint16_t sub) {
  return static_cast<uint16_t>(sub * 1024 + primary);
}

class CLanguage {
 public:
  CLanguage();  // starts at "ENG"

  // Index of the entry with exactly this code (case-sensitive), or -1.
  static int FindCode(const std::string& code);

  bool SetCode(const std::string& code);  // unchanged and false when the code is unknown
  bool SetIndex(int index);               // accepted for 0..15 only
  int GetIndex() const { return m_iIndex; }
  uint16_t GetLangId() const;

 private:
  int m_iIndex;
};

// The entry (0..15) of the interface language nearest the locale the environment names for
// messages: the first non-empty of LC_ALL, LC_MESSAGES and LANG, as the C library chooses. A
// language of the table in another territory finds it (pt_BR Portuguese, de_AT German; zh_TW,
// zh_HK, zh_MO and @Hant Traditional Chinese, other Chinese Simplified); Czech finds
// Slovak. English for C, POSIX, an unknown language or nothing set.
int LanguageIndexForLocale(std::string_view lcAll, std::string_view lcMessages,
                           std::string_view lang);
// The same over this process's environment.
int DesktopLanguageIndex();

// The text with this id in the table stored for langId, or nullptr when that table has no such
// text. A language identifier without a table of its own finds the table stored under its
// primary language with neutral sublanguage (Spanish 1034 -> 10, Italian 1040 -> 16).
const std::string* FindTableString(uint16_t langId, unsigned id);

// The text in langId's table; absent or empty there, the English text; empty if both fail.
std::string LoadLangStringFor(uint16_t langId, unsigned id);

// Language numbers of all compiled-in tables, and the ids one table holds (ascending).
std::vector<uint16_t> GetStringTableLangIds();
std::vector<unsigned> GetStringTableIds(uint16_t langId);
