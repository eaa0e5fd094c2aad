// SPDX-License-Identifier: GPL-3.0-or-later
// NMEA wherever it lies: the sentences themselves, and the text track and free box readers.
#include "fuzzlayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TelemetryFix> fixes;
  ParseNmea(reinterpret_cast<const char*>(data), size, fixes);
  ReadLayoutFuzzInput(data, size, "nmea-track");
  return ReadLayoutFuzzInput(data, size, "nmea-box");
}
