// SPDX-License-Identifier: GPL-3.0-or-later
// The interface the clip writer cuts and joins video through, so core needs no media library.
// An implementation copies the streams (no re-encoding) of the pieces into one MP4 file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RemuxPiece {
  std::string strPath;
  int64_t llFromMs = 0;  // in the recording's own time
  int64_t llToMs = 0;
};

// Called now and then with the share done (0..1); returning false stops the work.
using RemuxProgress = std::function<bool(double done)>;

// Where one written piece lies: the span of its recording the clip shows and where in the
// clip that span begins.
struct RemuxedPiece {
  int64_t llOwnFromMs = 0;  // in the recording's time: its first picture (a key frame)
  int64_t llOwnToMs = 0;    // the end of its last picture
  int64_t llClipAtMs = 0;   // where llOwnFromMs lands in the clip
};

// The recordings a clip can be made of: the piece holding the asked moment and the neighbours
// that can be joined to it by stream copy (coded alike). The reasons name what differs at
// either end of the run.
struct RemuxRun {
  bool ok = false;
  std::string error;  // why not, for the user: the piece holding the moment cannot be read
  int iFirstPiece = 0;
  int nPieces = 0;
  std::string strNotJoinedBefore;  // why piece iFirstPiece - 1 is left out, if it is
  std::string strNotJoinedAfter;   // why piece iFirstPiece + nPieces is left out, if it is
  bool bAudio = false;             // the camera's sound goes into the clip
  int iSoundNotJoined = -1;        // the piece whose sound differs, when that left it out
  std::string strNote;             // something else the user should know (sound left out and why)
};

struct RemuxResult {
  bool ok = false;
  std::string error;         // why not, for the user
  int64_t llStartMs = 0;     // where the clip really starts in its first piece: the key frame
                             // at or before the asked start
  int64_t llDurationMs = 0;  // of the written file
  std::vector<RemuxedPiece> written;  // one per piece of the run
};

// The version of this interface; a remuxer module built from other sources refuses to be
// made for a program that expects another (bumped whenever the interface changes).
inline constexpr unsigned kClipRemuxerInterface = 3;

// One clip at a time: Open, then Write.
class IClipRemuxer {
 public:
  virtual ~IClipRemuxer() = default;
  // Opens the pieces' recordings, each once, and finds the run around piece focus (the one
  // holding the asked moment) that can go into one file.
  virtual RemuxRun Open(const std::vector<RemuxPiece>& pieces, size_t focus) = 0;
  // Writes the run of the last Open into target as MP4, the picture and the camera's sound,
  // timestamps starting at 0, the index ahead of the media data. On failure target is
  // removed.
  virtual RemuxResult Write(const std::string& target, const RemuxProgress& progress) = 0;
};
