// Re-encoding of engine snapshots: libvlc 3 writes every snapshot as PNG whatever the file name
// says, so a picture saved as ".jpg" is converted here.
#pragma once

#include <string>

namespace tarvik {

// True when the path names a JPEG file (".jpg" or ".jpeg", any case).
bool IsJpegPath(const std::string& strPath);

// Reads the PNG file strPng and writes it as a JPEG file strJpeg. False on any failure; a
// partly written strJpeg is removed.
bool ConvertPngToJpeg(const std::string& strPng, const std::string& strJpeg, int iQuality = 92);

}  // namespace tarvik
