// SPDX-License-Identifier: GPL-3.0-or-later
// A small INI file reader and writer with private-profile semantics: section and key names match
// without regard to ASCII case, a missing file or key gives the caller's default, and a write
// changes one line and keeps every other byte of the file, replacing the file atomically.
#pragma once

#include <cstddef>
#include <string>

class CIniFile {
 public:
  explicit CIniFile(std::string path);

  const std::string& GetPath() const { return m_strPath; }

  // The value of the first matching key in the first matching section, trimmed of blanks, or
  // the default. A value longer than bufferChars - 1 characters is cut to that many characters
  // (UTF-8 code points; a byte that does not start a valid sequence counts as one character).
  // bufferChars 0 means "no limit".
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue, size_t bufferChars = 0) const;

  // Leading blanks, an optional sign and decimal digits; anything after the digits is ignored.
  // A missing key, or a value without digits, gives the default. Values outside the int range
  // are clamped to it.
  int ReadInt(const std::string& section, const std::string& key, int defaultValue) const;

  // Sets the key, creating the section and the file when missing. False when the names or the
  // value cannot be stored in an INI line (line breaks, NUL, "]" in a section, "=" in a key, a
  // key that would read as a comment or a section), when an existing file cannot be read, is
  // read-only, or cannot be replaced. A file that is a symbolic link stays one: its target is
  // replaced. Saves from several processes are serialised, so none loses another's keys.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInt(const std::string& section, const std::string& key, int value);

 private:
  std::string m_strPath;
};

// Cuts UTF-8 text to at most maxChars characters without splitting a sequence.
std::string CutUtf8(const std::string& text, size_t maxChars);

// Replaces the file at path with the given bytes: writes a temporary file beside it, flushes it
// to disk and renames it into place, so that readers see either the old or the new content.
// A new file gets the given mode (less the umask); an existing one keeps its mode. When path is
// a symbolic link, its target is replaced and the link kept.
bool WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode = 0644);
