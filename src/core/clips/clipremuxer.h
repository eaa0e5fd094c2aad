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

struct RemuxResult {
  bool ok = false;
  std::string error;         // why not, for the user
  int64_t llStartMs = 0;     // where the clip really starts in the first piece: the key frame
                             // at or before the asked start
  int64_t llDurationMs = 0;  // of the written file
  int nPieces = 0;           // pieces written: fewer than asked when one could not be joined
  bool bAudio = false;       // the camera's sound is in it
  std::string strNote;       // something the user should know (sound left out and why)
};

// The version of this interface; a remuxer module built from other sources refuses to be
// made for a program that expects another (bumped whenever the interface changes).
inline constexpr unsigned kClipRemuxerInterface = 1;

class IClipRemuxer {
 public:
  virtual ~IClipRemuxer() = default;
  // Writes the pieces one after the other into target as MP4, the picture and the camera's
  // sound, timestamps starting at 0. On failure target is removed.
  virtual RemuxResult Remux(const std::vector<RemuxPiece>& pieces, const std::string& target,
                            const RemuxProgress& progress) = 0;
  // Whether the recording after can follow the recording before in one file by stream copy
  // (their pictures and sounds coded alike).
  virtual bool CanJoin(const std::string& before, const std::string& after) {
    (void)before;
    (void)after;
    return true;
  }
};
