#include "fuzzinput.h"
#include "recording/tarvik3gpparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ParseFuzzInput<CTarvik3gpParser>(data, size, "FILE0001.MOV");
}
