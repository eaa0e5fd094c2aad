// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a reader over fuzz input the way the library does: from a file, then the telemetry
// blocks it located are read back.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/recording/parserfile.h"
#include "core/recording/telemetryblocks.h"

template <typename Parser>
int ParseFuzzInput(const uint8_t* data, size_t size, const char* fileName) {
  // An anonymous in-memory file: the reader opens it by path like any recording.
  static int fd = memfd_create("fuzz", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  VideoFileInfo info;
  std::memset(&info, 0, sizeof info);
  CFileStatus status;
  Parser parser;
  parser.SetVideoInfo(&info);
  parser.SetFileStatus(&status);
  const int result = parser.LoadFromm_file(path);
  if (result != 0 && result != -1) __builtin_trap();
  if (info.usWidth == 0) return 0;

  CParserFile file;
  std::string error;
  if (!file.Open(path, error)) return 0;
  std::vector<GpsInfo> fixes;
  std::vector<GSensorSample> samples;
  ReadGpsBlock(file, fileName, info, fixes);
  ReadGSensorBlock(file, info, samples);
  return 0;
}
