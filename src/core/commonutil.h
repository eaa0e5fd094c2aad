// SPDX-License-Identifier: GPL-3.0-or-later
// Free helpers shared across the program: the folder walker, directory creation, the program's
// folder, existence tests and the camera's coordinate conversions.
#pragma once

#include <cstdint>
#include <string>

struct stat;

// One directory entry as the walker reports it.
struct FindData {
  std::string name;
  uint8_t attributes = 0;  // kAttr* bits of gpsinfo.h
  uint64_t size = 0;
  int64_t ctime = 0;
  int64_t mtime = 0;
  int64_t atime = 0;
};

// Called for every file (isDirectory 0) and folder (1) below the root. root ends with "/",
// relativeFolder is empty or ends with "/", and root + relativeFolder + name is the full path.
using FindFilesCallback = void (*)(const std::string& root, const std::string& relativeFolder,
                                   const std::string& name, const FindData& entry, int isDirectory,
                                   void* user);

// Thrown by FindFiles when its root does not exist.
struct CFindFilesError {
  int m_nCode = 11;
};

inline constexpr int kFindFilesMaxDepth = 40;

// Depth-first walk in the order the file system lists entries; a folder is entered as soon as
// it is met. Hidden entries (names starting with ".") are skipped with everything inside them.
// Folders nested deeper than kFindFilesMaxDepth are reported but not entered; unreadable
// folders are reported and read as empty; a folder reached a second time through a symbolic
// link is not entered again.
void FindFiles(const std::string& root, FindFilesCallback callback, void* user);

// Creates every directory along the path; the result is that of the last creation only, so
// it is false when the final directory already existed.
bool CreateDirectories(const std::string& path);

// The folder of the running program, ending with "/".
std::string GetModuleDir();

// Opens a regular file for reading (following links) and returns its descriptor, with its
// status in st when given; -1 with errno set otherwise (EISDIR for a folder, EINVAL for a
// FIFO, socket or device). Never blocks and never opens anything but a regular file: a FIFO
// named like a recording would wait for a writer for ever, and opening a device can act on it.
int OpenRegularFile(const std::string& path, struct stat* st = nullptr);

// True when the path names an existing file or folder.
bool FileExists(const std::string& path);

// ddmm.mmmm -> dd.mmmmmm (minutes / 100 still in the fraction); false when either value in
// decimal degrees is not finite or lies outside +-90 / +-180. Both values are divided in any case.
bool LatLonConvert(double& latitude, double& longitude);
// dd.mmmmmm -> decimal degrees; the sign is kept.
double MinutesToDegrees(double value);
// ddmm.mmmm -> decimal degrees; false when either result is not finite or lies outside
// +-90 / +-180.
bool LatLonToDegrees(double& latitude, double& longitude);
