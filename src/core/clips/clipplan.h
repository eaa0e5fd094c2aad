// SPDX-License-Identifier: GPL-3.0-or-later
// Which recordings and which spans of them a clip is made of: a position (a recording and a
// time in it, e.g. an incident) with some seconds before and after, laid on the trip's
// timeline so a clip near the end of a recording goes on into the next one of the trip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/library/videomountmgr.h"

// Which channels of a moment filmed by several cameras a clip is made of.
enum class ClipChannels : uint8_t { All, Front, Rear, Interior };

struct ClipRequest {
  int iRecording = -1;         // library index
  int64_t llMs = 0;            // position in that recording
  int64_t llBeforeMs = 10000;  // how much before and after it the clip reaches
  int64_t llAfterMs = 10000;
  ClipChannels channels = ClipChannels::All;
};

// One channel a clip writes a video of: the recording's own file (the front of a moment, or
// the only file of a single camera) or one of its other channels.
struct ClipChannel {
  bool bOwn = true;                 // the listed recording's own file
  Channel channel = Channel::None;  // of the other channel (bOwn false)
  char cLetter = 0;                 // 'F', 'R', 'I' in the name; 0 for a single camera's clip
};

// One recording's part of a clip: [llFromMs, llToMs) of its own time.
struct ClipPiece {
  int iRecording = -1;
  std::string strPath;
  _IMAGEFILES file;  // a copy of the recording's record: the plan needs the library no more
  int64_t llFromMs = 0;
  int64_t llToMs = 0;
  std::string strBaseName;  // the clip's name when it starts here (see ClipBaseName)
};

struct ClipPlan {
  bool ok = false;
  std::string error;              // why not: no such recording, nothing to cut
  std::vector<ClipPiece> pieces;  // in playing order, at least one when ok
  int64_t llDurationMs = 0;       // sum of the pieces
  bool bCutShort = false;         // the trip began or ended within the asked span
  std::string strBaseName;        // ClipBaseName of the first piece's start
  size_t iFocusPiece = 0;         // the piece holding the asked position
  // One video each, the first one's span the others follow; at least one when ok. A moment
  // filmed by several cameras names each video after its channel ("..._CLIP_R.MP4").
  std::vector<ClipChannel> channels;
};

// The file of channel in piece; empty when that recording has no such channel.
std::string ChannelPath(const ClipPiece& piece, const ClipChannel& channel);

// The pieces of a clip, on the user-interface thread (it reads the library); writing it
// (WriteClip) may then run anywhere. The span is cut to the trip (a clip never reaches into another
// trip, whose recordings do not follow on), and recordings of no length are passed over.
ClipPlan PlanClip(const CVideoMountMgr& library, const ClipRequest& request);

// "FILG0003_2026_06_12_08-30-16_CLIP": the clip's files are named after the recording that
// holds the asked moment (named) and the local time the clip starts at, startMs into
// startRecording (the time left out when that recording has none).
std::string ClipBaseName(const CVideoMountMgr& library, int named, int startRecording,
                         int64_t startMs);
