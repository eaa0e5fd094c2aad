// SPDX-License-Identifier: GPL-3.0-or-later
// A small file system of its own for full-disk and write-protected cases: a tmpfs of a few
// kilobytes mounted on a fresh folder. Mounting needs the superuser (CI runs as root); where it
// is refused, Available() is false and a test uses a file-size limit instead.
#pragma once

#include <string>

namespace tarvik::test {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(unsigned kilobytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Available() const { return m_mounted; }
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& rel) const { return m_path + "/" + rel; }

  // Fills the free space with a hidden file, so that the next write fails with ENOSPC.
  void Fill();
  // Remounts read-only (EROFS for every write, also for the superuser).
  bool MakeReadOnly();

 private:
  std::string m_path;
  bool m_mounted = false;
};

}  // namespace tarvik::test
