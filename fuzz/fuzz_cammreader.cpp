// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzlayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ReadLayoutFuzzInput(data, size, "camm");
}
