// SPDX-License-Identifier: GPL-3.0-or-later
// Readers of ISO base-media recordings. The MP4 reader also knows the camera's track layout
// in which the fifth track carries the GPS fixes as media samples; the MOV/3GP reader is the
// same walk without track counting and with H.264 sample entries only.
#pragma once

#include "core/recording/tarvikvideoparser.h"

class CTarvikIsoMediaParser : public CTarvikVideoParser {
 protected:
  explicit CTarvikIsoMediaParser(bool mp4Layout) : m_bMp4Layout(mp4Layout) {}
  bool Walk();

 private:
  void ReadMovie(uint64_t payload, uint32_t length);
  void ReadThumbnailTrack(uint64_t payload, uint32_t length);
  void ReadGpsTrack(uint64_t payload, uint32_t length);
  bool HoldsCameraFixes(uint64_t payload, uint32_t length, uint64_t stbl);

  bool m_bMp4Layout;
};

class CTarvikMp4Parser : public CTarvikIsoMediaParser {
 public:
  CTarvikMp4Parser() : CTarvikIsoMediaParser(true) {}
  int LoadFromm_file(const std::string& path) override;
};
