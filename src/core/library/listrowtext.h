// SPDX-License-Identifier: GPL-3.0-or-later
// The column texts of the group list and the file list. The list views, the command line and
// the tests all take their row texts from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "stringids.h"

inline constexpr int kGroupColumnCount = 5;
inline constexpr int kFileColumnCount = 6;

// String ids of the column captions, in column order.
inline constexpr std::array<unsigned, kGroupColumnCount> kGroupColumnCaptionIds = {
    textid::kColumnGroup, textid::kColumnResolution, textid::kColumnStartTime,
    textid::kColumnLength, textid::kColumnFileSize};
inline constexpr std::array<unsigned, kFileColumnCount> kFileColumnCaptionIds = {
    textid::kColumnId,      textid::kColumnFileName, textid::kColumnStartTime,
    textid::kColumnEndTime, textid::kColumnFileSize, textid::kColumnFolder};

using GroupRowText = std::array<std::string, kGroupColumnCount>;
using FileRowText = std::array<std::string, kFileColumnCount>;

// "G<n>", resolution name, start as local "%Y-%m-%d %H:%M:%S", " <s> s " (whole seconds) and
// " <n> MB" (whole MiB).
GroupRowText GroupRowTexts(int group, const std::string& resolution, int64_t startTime,
                           uint64_t totalMs, uint64_t totalSize);

// "G<n>-<i>", file name, start "%H:%M:%S", end "%H:%M:%S" (start plus whole seconds of the
// duration), " <n> MB", and the shown folder.
FileRowText FileRowTexts(int group, int indexInGroup, const std::string& folder,
                         const std::string& fileName, int64_t startTime, uint32_t durationMs,
                         uint64_t fileSize);
