// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder below the system's temporary folder for one test, removed with everything in
// it (read-only folders made writable first).
#pragma once

#include <string>
#include <vector>

namespace tarvik::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// The names of what a folder holds, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace tarvik::test
