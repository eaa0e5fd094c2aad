// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/listrowtext.h"

#include <cinttypes>
#include <cstdio>

#include "core/recording/timeutil.h"

namespace {
constexpr uint64_t kMiB = 1048576;

template <typename... T>
std::string Printf(const char* format, T... values) {
  // snprintf cuts longer text to 47 characters, so free text is kept out of here.
  char buf[48];
  std::snprintf(buf, sizeof buf, format, values...);
  return buf;
}
}  // namespace

GroupRowText GroupRowTexts(int group, const std::string& resolution, int64_t startTime,
                           uint64_t totalMs, uint64_t totalSize) {
  // Integer division drops the remainder: 59999 ms gives 59 s, and 1572864 bytes give 1 MB.
  return {Printf("G%d", group), resolution, FormatLocalTime(startTime, "%Y-%m-%d %H:%M:%S"),
          Printf(" %" PRIu64 " s ", totalMs / 1000), Printf(" %" PRIu64 " MB", totalSize / kMiB)};
}

FileRowText FileRowTexts(int group, int indexInGroup, const std::string& folder,
                         const std::string& fileName, int64_t startTime, uint32_t durationMs,
                         uint64_t fileSize) {
  return {Printf("G%d-%d", group, indexInGroup),
          fileName,
          FormatLocalTime(startTime, "%H:%M:%S"),
          FormatLocalTime(startTime + durationMs / 1000, "%H:%M:%S"),
          Printf(" %" PRIu64 " MB", fileSize / kMiB),
          folder};
}
