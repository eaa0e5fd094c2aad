// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/playbackrules.h"

#include <vlc/vlc.h>  // the player states

#include <algorithm>

int StepPlayRate(int index, int step) { return std::clamp(index + step, 0, kPlayRateCount - 1); }

int RateLabelSize(int pictureHeight) {
  return pictureHeight > 0 ? static_cast<int>(pictureHeight * 0.1) : 48;
}

int SliderPosForTime(int64_t ms, int64_t lengthMs) {
  if (lengthMs <= 0) return 0;
  return static_cast<int>(std::clamp<int64_t>(kSliderScale * ms / lengthMs, 0, kSliderScale));
}

int64_t SeekTargetForPos(int64_t lengthMs, int pos) {
  if (lengthMs <= 0) return 0;
  return lengthMs / kSliderScale * pos;
}

int PlayImageSetForState(int state) {
  switch (state) {
    case libvlc_Opening:
    case libvlc_Paused:
      return kPlayImageSet;
    case libvlc_Buffering:
    case libvlc_Playing:
      return kPauseImageSet;
    default:
      return -1;
  }
}

std::pair<std::string, std::string> SplitFilePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}
