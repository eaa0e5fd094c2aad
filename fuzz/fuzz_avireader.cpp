#include "fuzzinput.h"
#include "recording/tarvikaviparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ParseFuzzInput<CTarvikAviParser>(data, size, "FILE0001.AVI");
}
