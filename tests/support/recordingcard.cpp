// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordingcard.h"

#include <filesystem>

#include "core/recording/tarvikvideoparser.h"
#include "core/recording/timeutil.h"

namespace tarvik::test {

void WriteRecording(const std::string& path, int64_t start, uint32_t durationMs,
                    RecordingSpec recipe) {
  // The arguments replace whatever duration and IDIT text the recipe carried.
  recipe.durationMs = durationMs;
  recipe.idit = start ? FormatLocalTime(start, "%Y-%m-%d %H:%M:%S") : std::string();
  if (recipe.fixes.empty()) recipe.fixes.push_back(MakeFix(25.05, 121.5, 30, 40, 90, true));
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
  const bool avi = ContainerForFileName(path) == VideoContainer::Avi;
  WriteLayout(path, avi ? AviRecording(recipe) : IsoRecording(recipe));
}

std::vector<std::vector<std::string>> TripFileNames(const CVideoMountMgr& library) {
  std::vector<std::vector<std::string>> trips;
  for (const auto& g : library.GetGroups()) {
    trips.emplace_back();
    // A group is a contiguous run in the file list: first file 3 with 2 files reads entries 3 and
    // 4.
    for (int i = g.iFirstFile; i < g.iFirstFile + g.nFiles; ++i)
      trips.back().push_back(library.GetFiles()[i].strFileName);
  }
  return trips;
}

}  // namespace tarvik::test
