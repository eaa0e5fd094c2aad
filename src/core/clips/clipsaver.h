// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a clip: the planned span of video copied into one MP4 per channel of the moment
// (through an IClipRemuxer), its GPS track as GPX with sub-second times and its G-sensor samples
// as CSV, all named after the recording and the time the clip starts. Either all the files are
// complete under their names or none of them is there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/clips/clipplan.h"
#include "core/clips/clipremuxer.h"
#include "core/library/videomountmgr.h"

// One channel's video of a clip.
struct ClipVideo {
  std::string strChannel;  // "front", "rear", "interior" ("front" for a single camera's)
  std::string strVideoPath;
  int64_t llDurationMs = 0;
};

struct ClipResult {
  bool ok = false;
  std::string error;                                 // why not, for the user
  std::string strVideoPath, strGpxPath, strCsvPath;  // the video of the first channel
  // Every video written, the first channel's first; a channel that could not be cut is left
  // out (said in strNote) while the others are kept.
  std::vector<ClipVideo> channels;
  // The clip starts at the key frame at or before the asked start: this much earlier (ms).
  int64_t llKeyFrameLeadMs = 0;
  int64_t llDurationMs = 0;
  int nRecordings = 0;  // recordings the clip was joined from
  bool bAudio = false;
  bool bCutShort = false;  // the trip began or ended within the asked span
  size_t nGpsPoints = 0;
  size_t nGsensorSamples = 0;
  std::string strNote;  // from the remuxer (sound left out and why)
  int iSoundNotJoined = -1;  // the plan's piece whose sound differs, which left the sound out
  int iFirstPiece = 0;  // the plan's piece the clip starts with: later than 0 when the ones
                        // before it could not be joined to the one holding the position
};

// Writes a planned clip into folder (which must exist); existing files of the same names are
// replaced, but a clip of the same name that another writer is writing right now is not: this
// one then takes the name with "_2" (or the next free number) and says so in strNote. The
// three files are complete under their names or none of them is there, also after a writer
// was killed (the next writer of the name removes what it left). It does not touch the library, so
// the window can run it on a worker thread while its progress board shows progress (the share of
// the video done; returning false cancels, and nothing is left behind then either).
ClipResult WriteClip(const ClipPlan& plan, const std::string& folder, IClipRemuxer& remuxer,
                     const RemuxProgress& progress = {});

// PlanClip and WriteClip in one, on the calling thread.
ClipResult SaveClip(const CVideoMountMgr& library, const ClipRequest& request,
                    const std::string& folder, IClipRemuxer& remuxer,
                    const RemuxProgress& progress = {});

// The one-line message for the user, in English (the command line's; the window builds its
// own from the string table and the same fields).
std::string DescribeClipResult(const ClipResult& result);
