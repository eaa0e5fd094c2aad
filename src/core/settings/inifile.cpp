// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/inifile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "core/commonutil.h"
#include "core/escaping.h"
#include "core/trace.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Whole file, or nullopt when it exists but cannot be read (a FIFO or device under the name
// counts as unreadable rather than being waited on). A missing file reads as empty.
std::optional<std::string> ReadAll(const std::string& path, bool* exists) {
  *exists = false;
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::string();
    *exists = true;
    return std::nullopt;
  }
  *exists = true;
  std::string data;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// The file as lines without their terminators; a trailing '\r' stays part of the line so that
// untouched lines are written back byte for byte.
struct IniLines {
  std::vector<std::string> lines;
  bool crlf = false;  // line ending used for lines we add
};

IniLines SplitLines(const std::string& data) {
  IniLines out;
  size_t start = 0;
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    if (nl == std::string::npos) {
      out.lines.push_back(data.substr(start));
      break;
    }
    out.lines.push_back(data.substr(start, nl - start));
    start = nl + 1;
  }
  if (!out.lines.empty() && !out.lines[0].empty() && out.lines[0].back() == '\r') out.crlf = true;
  return out;
}

enum class LineKind { kOther, kSection, kEntry };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name
  std::string_view value;  // entry value
};

ParsedLine ParseLine(std::string_view raw, bool first) {
  ParsedLine p;
  if (first && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
  std::string_view s = Trim(raw);
  if (s.empty() || s.front() == ';' || s.front() == '#') return p;
  if (s.front() == '[') {
    size_t close = s.find(']');
    if (close == std::string_view::npos) return p;
    p.kind = LineKind::kSection;
    p.name = Trim(s.substr(1, close - 1));
    return p;
  }
  size_t eq = s.find('=');
  if (eq == std::string_view::npos) return p;
  std::string_view key = Trim(s.substr(0, eq));
  if (key.empty()) return p;
  p.kind = LineKind::kEntry;
  p.name = key;
  p.value = Trim(s.substr(eq + 1));
  return p;
}

struct Location {
  std::optional<size_t> sectionLine;  // header of the first matching section
  std::optional<size_t> entryLine;    // first matching key inside it
  size_t lastContentLine = 0;         // last line of that section that is no comment or blank
};

Location Find(const std::vector<std::string>& lines, std::string_view section,
              std::string_view key) {
  Location loc;
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = ParseLine(lines[i], i == 0);
    if (p.kind == LineKind::kSection) {
      if (inSection) break;  // only the first section of that name counts
      if (EqualsNoCase(p.name, section)) {
        inSection = true;
        loc.sectionLine = i;
        loc.lastContentLine = i;
      }
      continue;
    }
    if (!inSection) continue;
    // Comments at the end of a section usually introduce what follows; new keys go above them.
    std::string_view t = Trim(lines[i]);
    if (!t.empty() && t.front() != ';' && t.front() != '#') loc.lastContentLine = i;
    if (p.kind == LineKind::kEntry && !loc.entryLine && EqualsNoCase(p.name, key)) {
      loc.entryLine = i;
    }
  }
  return loc;
}

std::optional<std::string> FindValue(const std::string& path, const std::string& section,
                                     const std::string& key) {
  bool exists;
  std::optional<std::string> data = ReadAll(path, &exists);
  if (!data) return std::nullopt;
  IniLines ini = SplitLines(*data);
  Location loc = Find(ini.lines, section, key);
  if (!loc.entryLine) return std::nullopt;
  return std::string(ParseLine(ini.lines[*loc.entryLine], *loc.entryLine == 0).value);
}

bool StorableName(const std::string& s, char forbidden) {
  if (s.empty() || Trim(s).size() != s.size()) return false;
  for (char c : s) {
    if (c == '\n' || c == '\r' || c == '\0' || c == forbidden) return false;
  }
  return true;
}

// A key whose line would read back as a comment or a section header cannot be found again.
bool StorableKey(const std::string& key) {
  return StorableName(key, '=') && key.front() != ';' && key.front() != '#' && key.front() != '[';
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save must replace: a settings file kept as a link (to a dotfiles folder, say)
// stays a link, and its target gets the new content. A link to a missing file resolves to
// that file, which the save then creates.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return current;
    const std::string target(buf.data(), static_cast<size_t>(n));
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  return current;
}

// Serialises the read-modify-write of saves to the files of one folder across processes, so
// that two programs saving different keys at once both keep their values. The lock is taken
// on the folder itself, which leaves no lock file behind. A holder that never lets go (a
// stopped process) makes the save fail rather than wait for ever.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd < 0) return;  // an unreadable folder: the save itself decides
    for (int attempt = 0; attempt < 1000; ++attempt) {
      if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_locked = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        m_locked = true;  // the file system has no locks; go on as before
        return;
      }
      ::usleep(10000);
    }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool TimedOut() const { return m_fd >= 0 && !m_locked; }

 private:
  int m_fd;
  bool m_locked = false;
};

// A settings file the user made read-only is a decision to keep it as it is.
bool IsReadOnlySettingsFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return !(st.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

std::string CutUtf8(const std::string& text, size_t maxChars) {
  size_t chars = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (chars == maxChars) return text.substr(0, i);
    // A stray byte counts as one character.
    i += std::max<size_t>(Utf8SequenceLength(text, i), 1);
    ++chars;
  }
  return text;
}

bool WriteFileAtomic(const std::string& pathIn, const std::string& content, unsigned mode) {
  static std::atomic<unsigned> counter{0};
  // Renaming over a link would replace the link; the temporary file goes beside the target.
  const std::string path = ResolveLinks(pathIn);
  struct stat old {};
  bool hadFile = ::stat(path.c_str(), &old) == 0;

  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = true;
  size_t done = 0;
  while (ok && done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (ok && hadFile) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

CIniFile::CIniFile(std::string path) : m_strPath(std::move(path)) {}

std::string CIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue, size_t bufferChars) const {
  std::optional<std::string> value = FindValue(m_strPath, section, key);
  std::string result = value ? *value : defaultValue;
  if (bufferChars > 0) result = CutUtf8(result, bufferChars - 1);
  return result;
}

int CIniFile::ReadInt(const std::string& section, const std::string& key, int defaultValue) const {
  std::optional<std::string> value = FindValue(m_strPath, section, key);
  if (!value) return defaultValue;
  std::string_view s = *value;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  long long n = 0;
  size_t digits = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    if (n <= static_cast<long long>(INT_MAX) + 1) n = n * 10 + (c - '0');
    ++digits;
  }
  if (digits == 0) return defaultValue;
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

bool CIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  if (!StorableName(section, ']') || !StorableKey(key)) return false;
  for (char c : value) {
    if (c == '\n' || c == '\r' || c == '\0') return false;
  }

  const std::string target = ResolveLinks(m_strPath);
  if (IsReadOnlySettingsFile(target)) {
    TRACE("settings file %s is read-only; [%s] %s not saved\n", target.c_str(), section.c_str(),
          key.c_str());
    return false;
  }
  FolderLock lock(FolderOf(target));
  if (lock.TimedOut()) {
    TRACE("settings file %s is locked by another process; [%s] %s not saved\n", target.c_str(),
          section.c_str(), key.c_str());
    return false;
  }

  bool exists;
  std::optional<std::string> data = ReadAll(target, &exists);
  // Rewriting a file we could not read would throw away everything else in it.
  if (!data) return false;

  IniLines ini = SplitLines(*data);
  const std::string eol = ini.crlf ? "\r" : "";
  std::string entry = key + "=" + value + eol;
  Location loc = Find(ini.lines, section, key);
  if (loc.entryLine) {
    // Keep the key as the file spells it, and the line's own ending in a file of mixed endings.
    size_t line = *loc.entryLine;
    const std::string& old = ini.lines[line];
    const std::string lineEol = !old.empty() && old.back() == '\r' ? "\r" : "";
    ini.lines[line] = std::string(ParseLine(old, line == 0).name) + "=" + value + lineEol;
  } else if (loc.sectionLine) {
    ini.lines.insert(ini.lines.begin() + static_cast<long>(loc.lastContentLine) + 1, entry);
  } else {
    ini.lines.push_back("[" + section + "]" + eol);
    ini.lines.push_back(entry);
  }

  std::string out;
  for (const std::string& line : ini.lines) {
    out += line;
    out += '\n';
  }
  return WriteFileAtomic(target, out);
}

bool CIniFile::WriteInt(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}
