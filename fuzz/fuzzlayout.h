// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one telemetry layout's reader over fuzz input: the input as a recording in a file, its
// header walk, the table's probes, and the layout's read whatever the probes said.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/recording/layoutreaders.h"
#include "core/recording/telemetryreaders.h"

inline int ReadLayoutFuzzInput(const uint8_t* data, size_t size, const char* id) {
  static int fd = memfd_create("fuzz", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  const RecordingProbe probe = ProbeRecording(path);
  if (!probe.telemetry.empty() && !FindTelemetryReader(probe.telemetry)) __builtin_trap();

  CParserFile file;
  std::string error;
  if (!file.Open(path, error)) return 0;
  try {
    MediaIndex index;
    BuildMediaIndex(file, index);
    const TelemetryReader* reader = FindTelemetryReader(id);
    if (!reader) __builtin_trap();
    reader->probe(index, std::string());
    Telemetry out;
    ReaderInput in{file, index, path, false};
    reader->read(in, out);
    for (const TelemetryFix& f : out.fixes)
      if (f.valid && !(std::fabs(f.latitude) <= 90 && std::fabs(f.longitude) <= 180))
        __builtin_trap();  // a valid fix is a place on Earth
  } catch (const CParserFileError&) {
  }
  return 0;
}
