// SPDX-License-Identifier: GPL-3.0-or-later
// Real video clips made by ffmpeg at test time, cached in the build folder by their parameters.
#pragma once

#include <string>

namespace tarvik::test {

struct ClipSpec {
  int width = 320;
  int height = 240;
  int fps = 25;
  double seconds = 2.0;
  std::string container = "mp4";  // mp4, mov, avi
  std::string codec = "libx264";  // libx264, libx265
  bool audio = false;
  std::string source = "testsrc2";  // the lavfi picture source (testsrc2, testsrc, smptebars...)
};

// Returns the path of a clip with these parameters, making it on first use. Empty on failure
// (ffmpeg missing or failing); the reason is written to stderr.
std::string MakeClip(const ClipSpec& recipe);

// The folder clips are cached in (created on demand).
std::string ClipCacheDir();

}  // namespace tarvik::test
