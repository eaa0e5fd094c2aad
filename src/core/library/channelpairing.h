// SPDX-License-Identifier: GPL-3.0-or-later
// Which recordings are the channels of one moment: a front and a rear (and an interior) camera
// each write a file for the same time. The front file becomes the listed recording, the others
// its channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/library/filenaming.h"

struct ChannelCandidate {
  Channel channel = Channel::None;
  RecordingMode mode = RecordingMode::Normal;
  std::string pairKey;  // NameReading::pairKey
  int64_t startMs = 0;
};

struct ChannelSet {
  int row = 0;                // index of the listed recording: the front, else the first channel
  std::vector<int> channels;  // the others, in channel order (front, rear, interior)
};

// Two recordings are one moment when they are on different channels and either have the same
// pair key, or, when the keys differ (a rear named a second later), the same mode and starts at
// most kPairWindowMs apart. A set never holds two recordings of one channel. Recordings without
// a channel are sets of their own. Every index appears in exactly one set; the sets come in the
// order of their rows.
inline constexpr int64_t kPairWindowMs = 2000;
std::vector<ChannelSet> PairChannels(const std::vector<ChannelCandidate>& recordings);
