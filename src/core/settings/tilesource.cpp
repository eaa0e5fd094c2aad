// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/tilesource.h"

#include <algorithm>

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

bool HasControlOrSpace(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as control
    // characters without this cast.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

// Every "{...}" of text must be one of allowed; the first that is not lands in bad. An unpaired
// brace counts as a placeholder the map cannot fill.
bool PlaceholdersAllowed(const std::string& text, std::initializer_list<const char*> allowed,
                         std::string& bad) {
  size_t pos = 0;
  while ((pos = text.find_first_of("{}", pos)) != std::string::npos) {
    // A "}" met here has no opening brace before it, so it takes the unpaired path: "a}b" puts
    // "}b" in bad.
    size_t close = text[pos] == '{' ? text.find('}', pos) : std::string::npos;
    if (close == std::string::npos) {
      bad = text.substr(pos, 16);
      return false;
    }
    std::string name = text.substr(pos, close - pos + 1);
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; })) {
      bad = name.substr(0, 64);
      return false;
    }
    pos = close + 1;
  }
  return true;
}

// An absolute path whose parts are all real names: no "..", no ".", no empty part.
bool IsPlainAbsolutePath(const std::string& path) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  size_t start = 1;
  // For "/a/b" the parts start at 1 and 3; after the last one start becomes 5, past the size of 4,
  // and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool SplitFolderTemplate(const std::string& templ, std::string& folder, std::string& relative) {
  size_t brace = templ.find('{');
  if (templ.empty() || templ[0] != '/' || brace == std::string::npos) return false;
  // In "/maps/{z}/{x}/{y}.png" the brace is at 6 and this slash at 5, giving the folder "/maps"
  // and the rest "{z}/{x}/{y}.png".
  size_t slash = templ.rfind('/', brace);
  if (slash == std::string::npos || slash == 0) return false;
  folder = templ.substr(0, slash);
  relative = templ.substr(slash + 1);
  return true;
}

TileUrlProblem ParseTileSource(const std::string& text, TileSource& source) {
  source = TileSource();
  if (text.empty()) return TileUrlProblem::kNone;
  if (text.size() > kMaxTileUrlBytes) return TileUrlProblem::kTooLong;
  if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://")) {
    size_t hostStart = text.find("//") + 2;
    if (hostStart >= text.size() || text[hostStart] == '/' || HasControlOrSpace(text))
      return TileUrlProblem::kNotAddress;
    if (!PlaceholdersAllowed(text, {"{s}", "{z}", "{x}", "{y}", "{r}"}, source.badPlaceholder))
      return TileUrlProblem::kUnknownPlaceholder;
    source.kind = TileSourceKind::kOnline;
    source.value = text;
    return TileUrlProblem::kNone;
  }
  if (StartsWithNoCase(text, "mbtiles:")) {
    std::string path = text.substr(8);
    for (char c : path)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return TileUrlProblem::kBadPath;
    if (!IsPlainAbsolutePath(path)) return TileUrlProblem::kBadPath;
    source.kind = TileSourceKind::kMBTiles;
    source.value = path;
    return TileUrlProblem::kNone;
  }
  if (text[0] == '/') {
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return TileUrlProblem::kBadPath;
    // Checked before the path, so a wrong placeholder is reported by name instead of as a bad
    // path.
    if (!PlaceholdersAllowed(text, {"{z}", "{x}", "{y}"}, source.badPlaceholder))
      return TileUrlProblem::kUnknownPlaceholder;
    std::string folder, relative;
    if (!SplitFolderTemplate(text, folder, relative) || !IsPlainAbsolutePath(text) ||
        relative.find("{z}") == std::string::npos || relative.find("{x}") == std::string::npos ||
        relative.find("{y}") == std::string::npos)
      return TileUrlProblem::kBadPath;
    source.kind = TileSourceKind::kFolder;
    source.value = text;
    return TileUrlProblem::kNone;
  }
  return TileUrlProblem::kNotAddress;
}
