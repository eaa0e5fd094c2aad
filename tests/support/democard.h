// The demo memory card the window and program tests play: three trips, ten real recordings,
// written by tools/mkcard once per build folder and shared by every test program after. A
// failure to write it is reported to the running test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runprocess.h"

namespace tarvik::test {

inline std::string DemoCard() {
  const std::string card = TARVIK_BINARY_DIR "/tests/app/demo-card";
  if (std::filesystem::exists(card + "/DCIM")) return card;
  const std::string tmp = card + ".tmp" + std::to_string(::getpid());
  const auto r = RunProcess({TARVIK_BINARY_DIR "/tools/mkcard/mkcard", tmp});
  EXPECT_EQ(r.status, 0) << r.err;
  std::error_code ec;
  std::filesystem::rename(tmp, card, ec);
  if (ec) std::filesystem::remove_all(tmp, ec);  // another test program was quicker
  return card;
}

}  // namespace tarvik::test
