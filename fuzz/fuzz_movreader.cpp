// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/tarvik3gpparser.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ParseFuzzInput<CTarvik3gpParser>(data, size, "FILE0001.MOV");
}
