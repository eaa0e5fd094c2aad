// SPDX-License-Identifier: GPL-3.0-or-later
// Saving engine snapshots: libvlc 3 writes every snapshot as PNG whatever the file name says, so
// a picture saved as ".jpg" is converted here; and the engine writes straight into the file it
// is given, so the picture is taken privately and only a complete file replaces the user's.
#pragma once

#include <string>

namespace tarvik {

// True when the path names a JPEG file (".jpg" or ".jpeg", any case).
bool IsJpegPath(const std::string& strPath);

// True when the file holds a whole picture of its kind: a PNG ending with its IEND chunk, a
// JPEG ending with the end-of-image marker.
bool IsCompletePicture(const std::string& strPath, bool bJpeg);

// Saves the engine's PNG snapshot strEnginePng as strTarget (PNG, or JPEG when its name says
// so). The picture is written to a temporary file in the target's folder, checked to be
// complete and flushed, and only then renamed over strTarget; on any failure strTarget is left
// as it was, nothing else remains, and strError says why. strEnginePng is not removed.
bool SaveSnapshot(const std::string& strEnginePng, const std::string& strTarget,
                  std::string& strError, int iQuality = 92);

}  // namespace tarvik
