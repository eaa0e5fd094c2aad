// SPDX-License-Identifier: GPL-3.0-or-later
#include "smallfilesystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tarvik::test {

SmallFileSystem::SmallFileSystem(unsigned kilobytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-smallfs-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  m_path = pattern;
  const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
  m_mounted = ::geteuid() == 0 && ::mount("tarvik-test", m_path.c_str(), "tmpfs",
                                          MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  // Detaching works even while files are still open there, and must precede remove_all, because a
  // mount point cannot be removed.
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
  if (!m_path.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
}

void SmallFileSystem::Fill() {
  const int fd = ::open((m_path + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // tmpfs hands out whole pages; the last bytes of a page may still fit.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

bool SmallFileSystem::MakeReadOnly() {
  // A remount replaces the mount flags, so nosuid and nodev are repeated to keep them.
  return m_mounted && ::mount(nullptr, m_path.c_str(), nullptr,
                              MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

}  // namespace tarvik::test
