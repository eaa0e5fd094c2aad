// SPDX-License-Identifier: GPL-3.0-or-later
// Reader of AVI recordings: scans the RIFF chunks once from the front and rejects a recording
// whose movie list runs past the end of the file (cut short by power loss).
#pragma once

#include "core/recording/tarvikvideoparser.h"

class CTarvikAviParser : public CTarvikVideoParser {
 public:
  int LoadFromm_file(const std::string& path) override;

 private:
  bool Scan();
  uint32_t ReadId();
  uint32_t ReadSize();
  void ReadMainHeader();
  void ReadStreamHeader();
};
