// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/resolutiondef.h"

#include "core/trace.h"

namespace {
struct ResolutionRow {
  int id;
  int width;
  int height;
  const char* name;
};

constexpr ResolutionRow kResolutions[] = {
    {0, 2048, 1600, "QXGA"}, {1, 2048, 1536, "QXGA"}, {2, 1920, 1080, "FHD"},
    {3, 1600, 1200, "UXGA"}, {4, 1280, 1024, "SXGA"}, {5, 1280, 720, "HD"},
    {6, 1152, 870, "MAC"},   {7, 1024, 768, "XGA"},   {8, 800, 600, "SVGA"},
    {9, 720, 480, "480P"},   {10, 640, 480, "VGA"},   {11, 320, 240, "CIF"},
    {13, -1, -1, ""},
};
}  // namespace

std::string GetResolutionName(int width, int height, int maxLength) {
  std::string name;
  // Kept apart from the name because the last row matches -1 by -1 with an empty name, which must
  // not become "-1x-1".
  bool found = false;
  for (const auto& row : kResolutions) {
    if (row.width == width && row.height == height) {
      TRACE("ID : %i  %s\n", row.id, row.name);
      name = row.name;
      found = true;
      break;
    }
  }
  if (!found && width != 0 && height != 0) name = std::to_string(width) + "x" + std::to_string(height);
  // An unlisted 1440 by 1080 with maxLength 4 gives "1440".
  if (maxLength > 0 && name.size() > static_cast<size_t>(maxLength)) name.resize(maxLength);
  return name;
}
