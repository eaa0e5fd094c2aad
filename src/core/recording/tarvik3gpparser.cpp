// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/tarvik3gpparser.h"

int CTarvik3gpParser::LoadFromm_file(const std::string& path) {
  return RunParse(path, "CTarvik3gpParser", [this] { return Walk(); });
}
