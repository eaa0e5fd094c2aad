// SPDX-License-Identifier: GPL-3.0-or-later
// The demo memory card the tests play: three trips, ten real recordings, written by tools/mkcard.
// A failure to write it is reported to the running test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "runprocess.h"
#include "tempdir.h"

namespace tarvik::test {

// The card of the window and program tests, written once per build folder and shared by every
// test program after.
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

// A card of the suite's own, which its tests may change: written before the suite's first test,
// removed after its last.
class DemoCardSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_card = std::make_unique<TempDir>();
    const ProcessResult r = RunProcess({TARVIK_BINARY_DIR "/tools/mkcard/mkcard", s_card->path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() { s_card.reset(); }

  static const std::string& card() { return s_card->path(); }

 private:
  static inline std::unique_ptr<TempDir> s_card;
};

}  // namespace tarvik::test
