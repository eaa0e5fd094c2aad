// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts and joins recordings into one MP4 by stream copy with FFmpeg's libraries: the picture
// and the camera's sound are copied packet by packet, never decoded. The clip starts at the
// key frame at or before the asked start (nothing before a key frame can be shown) and its
// timestamps are shifted so that it starts at 0; the next recording's packets follow where
// the previous one's last picture ended.
//
// The sources are read from their headers only (no picture is decoded to learn its coding),
// each opened once; the MP4 is written once, the room for its index reserved at the front
// from the sources' own indexes, so it plays while it is still being received.
#pragma once

#include <memory>

#include "core/clips/clipremuxer.h"

class CFfmpegRemuxer : public IClipRemuxer {
 public:
  CFfmpegRemuxer();
  ~CFfmpegRemuxer() override;
  RemuxRun Open(const std::vector<RemuxPiece>& pieces, size_t focus) override;
  RemuxResult Write(const std::string& target, const RemuxProgress& progress) override;

 private:
  struct Opened;  // the sources of the last Open
  std::unique_ptr<Opened> m_opened;
};
