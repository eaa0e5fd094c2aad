// SPDX-License-Identifier: GPL-3.0-or-later
// Reader of MOV and 3GP recordings (every name that is neither .MP4 nor .AVI).
#pragma once

#include "core/recording/tarvikisomediaparser.h"

class CTarvik3gpParser : public CTarvikIsoMediaParser {
 public:
  CTarvik3gpParser() : CTarvikIsoMediaParser(false) {}
  int LoadFromm_file(const std::string& path) override;
};
