// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/tarvikaviparser.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ParseFuzzInput<CTarvikAviParser>(data, size, "FILE0001.AVI");
}
