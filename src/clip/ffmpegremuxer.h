// Cuts and joins recordings into one MP4 by stream copy with FFmpeg's libraries: the picture
// and the camera's sound are copied packet by packet, never decoded. The clip starts at the
// key frame at or before the asked start (nothing before a key frame can be shown) and its
// timestamps are shifted so that it starts at 0; the next recording's packets follow where
// the previous one's last picture ended.
#pragma once

#include "core/clips/clipremuxer.h"

class CFfmpegRemuxer : public IClipRemuxer {
 public:
  CFfmpegRemuxer();
  RemuxResult Remux(const std::vector<RemuxPiece>& pieces, const std::string& target,
                    const RemuxProgress& progress) override;
  bool CanJoin(const std::string& before, const std::string& after) override;
};
