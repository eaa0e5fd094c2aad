// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/pathargs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string OpenLibraryPath(CVideoMountMgr& library, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return OpenLibraryFile(library, path);
  if (!library.Open(path, "")) return "no such folder";
  if (library.GetFileCount() == 0) return "no recordings in it";
  return {};
}

std::string OpenLibraryFile(CVideoMountMgr& library, const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash stays with the folder, so "/a.mp4" splits into "/" and "a.mp4".
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in a slash has no name, and an empty name would ask Open for the whole folder.
  if (name.empty() || !library.Open(folder, name)) return "no such file";
  if (library.GetFileCount() != 1) return "not a readable recording";
  return {};
}

std::string OutputFolderProblem(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (::access(folder.c_str(), W_OK) != 0) return std::strerror(errno);
  return {};
}
