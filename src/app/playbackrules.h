// SPDX-License-Identifier: GPL-3.0-or-later
// The small decisions of playback the main window takes: the play-rate table, the rate label's
// size, the slider position for a playback time, the seek target for a slider position, the play
// button's look for an engine state, and how a chosen file path splits into folder and name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct PlayRate {
  double dblRate;
  const char* pszLabel;
};

inline constexpr int kPlayRateCount = 18;
inline constexpr int kDefaultPlayRateIdx = 7;  // 1.0 X
inline constexpr PlayRate kPlayRates[kPlayRateCount] = {
    {0.3, "0.3 X"}, {0.4, "0.4 X"}, {0.5, "0.5 X"}, {0.6, "0.6 X"}, {0.7, "0.7 X"}, {0.8, "0.8 X"},
    {0.9, "0.9 X"}, {1.0, "1.0 X"}, {1.2, "1.2 X"}, {1.4, "1.4 X"}, {1.6, "1.6 X"}, {1.8, "1.8 X"},
    {2.0, "2.0 X"}, {2.4, "2.4 X"}, {2.8, "2.8 X"}, {3.2, "3.2 X"}, {3.6, "3.6 X"}, {4.0, "4.0 X"}};

// The index one step faster (+1) or slower (-1), held inside the table.
int StepPlayRate(int index, int step);

// Text size of the rate label: a tenth of the picture height, 48 when the height is unknown.
int RateLabelSize(int pictureHeight);

// The seek slider's positions run from 0 to this, the end of the recording.
inline constexpr int kSliderScale = 1000;
// A seek is held this far before the end, so that the recording does not end under it.
inline constexpr int64_t kSeekEndMarginMs = 500;

// Seek slider position (0..kSliderScale) for playback time ms of a recording of lengthMs; 0 when
// the length is unknown.
int SliderPosForTime(int64_t ms, int64_t lengthMs);

// The seek target in ms for slider position pos; 0 stands for "no seek".
int64_t SeekTargetForPos(int64_t lengthMs, int pos);

// The play button's two pictures: "play" while nothing plays, "pause" while something does.
inline constexpr int kPlayImageSet = 0;
inline constexpr int kPauseImageSet = 1;

// The play button's image set for an engine state: kPlayImageSet for opening and paused,
// kPauseImageSet for buffering and playing, -1 for states that leave it alone.
int PlayImageSetForState(int state);

// A chosen file's folder and name, split at the last "/". A file at the root keeps "/" as its
// folder; a bare name has an empty folder.
std::pair<std::string, std::string> SplitFilePath(const std::string& path);
