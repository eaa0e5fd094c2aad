// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/language.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "core/settings/stringtables.h"
#include "core/trace.h"

namespace {

// The order matters: SetIndex and GetLanguageEntry address entries by position, and kEnglishIndex
// must stay the position of "ENG".
constexpr LanguageEntry kLanguages[kLanguageCount] = {
    {"ENG", "English", 9, 1, 1033},     {"CHS", "简体中文", 4, 2, 2052},
    {"CHT", "繁體中文", 4, 1, 1028},    {"ESP", "español", 10, 1, 10},
    {"RUS", "русский", 25, 1, 1049},    {"POR", "português", 22, 2, 2070},
    {"JPN", "日本語", 17, 1, 1041},     {"GER", "Deutsch", 7, 1, 1031},
    {"FRA", "français", 12, 1, 1036},   {"KOR", "한국의", 18, 1, 1042},
    {"ITA", "italiano", 16, 1, 16},     {"LAT", "Latviski", 38, 1, 1062},
    {"POL", "Polski", 21, 1, 1045},     {"ROM", "Română", 24, 1, 1048},
    {"SLV", "Slovenčina", 27, 1, 1051}, {"UKR", "Українська", 34, 1, 1058},
};

constexpr int kEnglishIndex = 0;

using StringTable = std::map<unsigned, std::string>;

// Table text format, one entry per line: "<id>=<text>", with \n, \t and \\ as escapes. The line
// "@table <language number>" names the table; lines starting with '#' and blank lines are
// skipped. The tables are ours and a test checks them, so a malformed line is only traced.
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the end of the text or before any other character is kept as it stands.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char next = s[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The table's entries; its "@table" line was read by the index.
StringTable ParseTable(const StringTableBlob& blob) {
  std::string_view text(reinterpret_cast<const char*>(blob.data), blob.size);
  StringTable entries;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.substr(0, 7) == "@table ") continue;
    size_t eq = line.find('=');
    char* end = nullptr;
    std::string idText(line.substr(0, eq == std::string_view::npos ? 0 : eq));
    unsigned long id = std::strtoul(idText.c_str(), &end, 10);
    if (idText.empty() || *end != '\0') {
      TRACE("string table %s: bad line \"%.*s\"\n", blob.name, static_cast<int>(line.size()),
            line.data());
      continue;
    }
    entries.emplace(static_cast<unsigned>(id), Unescape(line.substr(eq + 1)));
  }
  return entries;
}

// The language number a table's text names on its (last) "@table" line, or -1.
long TableNumber(const StringTableBlob& blob) {
  const std::string_view text(reinterpret_cast<const char*>(blob.data), blob.size);
  long table = -1;
  for (size_t at = text.substr(0, 7) == "@table " ? 0 : text.find("\n@table ");
       at != std::string_view::npos; at = text.find("\n@table ", at + 1)) {
    const size_t from = text[at] == '\n' ? at + 1 : at;
    std::string_view line = text.substr(from, text.find('\n', from) - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    table = std::strtol(std::string(line.substr(7)).c_str(), nullptr, 10);
  }
  return table;
}

// A compiled-in table, parsed when first asked for: a program in one language reads one.
struct LazyTable {
  const StringTableBlob* blob = nullptr;
  std::once_flag parsed;
  StringTable entries;
};

// The tables by language number, found without parsing them; a later table of the same number
// takes the place of an earlier one.
std::map<uint16_t, LazyTable>& Tables() {
  static std::map<uint16_t, LazyTable> tables = [] {
    std::map<uint16_t, LazyTable> t;
    for (size_t i = 0; i < kStringTableBlobCount; ++i) {
      const long table = TableNumber(kStringTableBlobs[i]);
      if (table <= 0 || table > 0xFFFF) {
        TRACE("string table %s: no @table line\n", kStringTableBlobs[i].name);
        continue;
      }
      t[static_cast<uint16_t>(table)].blob = &kStringTableBlobs[i];
    }
    return t;
  }();
  return tables;
}

const StringTable* FindTable(uint16_t langId) {
  auto& tables = Tables();
  auto it = tables.find(langId);
  if (it == tables.end()) it = tables.find(static_cast<uint16_t>(langId & 0x3FF));
  if (it == tables.end()) return nullptr;
  LazyTable& table = it->second;
  std::call_once(table.parsed, [&] { table.entries = ParseTable(*table.blob); });
  return &table.entries;
}

}  // namespace

const LanguageEntry* GetLanguageEntry(int index) {
  if (index < 0 || index >= kLanguageCount) return nullptr;
  return &kLanguages[index];
}

CLanguage::CLanguage() : m_iIndex(kEnglishIndex) {}

int CLanguage::FindCode(const std::string& code) {
  for (int i = 0; i < kLanguageCount; ++i) {
    if (code == kLanguages[i].code) return i;
  }
  return -1;
}

// An unknown code arrives as -1, which SetIndex refuses.
bool CLanguage::SetCode(const std::string& code) { return SetIndex(FindCode(code)); }

bool CLanguage::SetIndex(int index) {
  if (index < 0 || index >= kLanguageCount) return false;
  m_iIndex = index;
  return true;
}

// Needs no range check, as the constructor and SetIndex store valid indexes only. For "CHS" the
// result is 2 * 1024 + 4 = 2052.
uint16_t CLanguage::GetLangId() const {
  return MakeLangId(kLanguages[m_iIndex].primary, kLanguages[m_iIndex].sub);
}

int LanguageIndexForLocale(std::string_view lcAll, std::string_view lcMessages,
                           std::string_view lang) {
  std::string_view locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
  // language[_territory][.codeset][@modifier], the language in lower case.
  const size_t end = locale.find_first_of("_.@");
  std::string language(locale.substr(0, end));
  for (char& c : language) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::string_view rest = end == std::string_view::npos ? std::string_view() : locale.substr(end);
  std::string_view territory;
  if (!rest.empty() && rest.front() == '_')
    territory = rest.substr(1, rest.find_first_of(".@") - 1);
  const std::string_view modifier = rest.find('@') == std::string_view::npos
                                        ? std::string_view()
                                        : rest.substr(rest.find('@') + 1);

  if (language == "zh") {
    const bool traditional =
        territory == "TW" || territory == "HK" || territory == "MO" || modifier == "Hant";
    return CLanguage::FindCode(traditional ? "CHT" : "CHS");
  }
  static constexpr struct {
    const char* language;
    const char* code;
  } kByLanguage[] = {
      {"en", "ENG"}, {"es", "ESP"}, {"ru", "RUS"}, {"pt", "POR"}, {"ja", "JPN"},
      {"de", "GER"}, {"fr", "FRA"}, {"ko", "KOR"}, {"it", "ITA"}, {"lv", "LAT"},
      {"pl", "POL"}, {"ro", "ROM"}, {"sk", "SLV"}, {"cs", "SLV"}, {"uk", "UKR"},
  };
  for (const auto& entry : kByLanguage) {
    if (language == entry.language) return CLanguage::FindCode(entry.code);
  }
  return kEnglishIndex;
}

int DesktopLanguageIndex() {
  auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string_view(value ? value : "");
  };
  return LanguageIndexForLocale(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
}

const std::string* FindTableString(uint16_t langId, unsigned id) {
  const StringTable* table = FindTable(langId);
  if (!table) return nullptr;
  auto it = table->find(id);
  return it == table->end() ? nullptr : &it->second;
}

std::string LoadLangStringFor(uint16_t langId, unsigned id) {
  const std::string* text = FindTableString(langId, id);
  if (text && !text->empty()) return *text;
  text = FindTableString(kEnglishLangId, id);
  return text ? *text : std::string();
}

std::vector<uint16_t> GetStringTableLangIds() {
  std::vector<uint16_t> ids;
  for (const auto& entry : Tables()) ids.push_back(entry.first);
  return ids;
}

// Uses the same fallback as the text lookup, so 1034 lists the ids of table 10 if it has no table
// itself.
std::vector<unsigned> GetStringTableIds(uint16_t langId) {
  std::vector<unsigned> ids;
  if (const StringTable* table = FindTable(langId)) {
    for (const auto& [id, text] : *table) ids.push_back(id);
  }
  return ids;
}
