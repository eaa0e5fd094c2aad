// SPDX-License-Identifier: GPL-3.0-or-later
// Reads through kept ranges: whatever was read ahead in one go, a read returns exactly the
// file's bytes at its position, also when it starts before, ends after or spans kept ranges.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/recording/parserfile.h"
#include "recordingwriter.h"

using namespace tarvik::test;

namespace {

constexpr size_t kLength = 100000;

uint8_t ByteAt(size_t i) { return static_cast<uint8_t>((i * 131) ^ (i >> 8)); }

std::string WritePattern(const TempDir& dir) {
  const std::string path = dir / "pattern.bin";
  std::vector<char> bytes(kLength);
  for (size_t i = 0; i < kLength; ++i) bytes[i] = static_cast<char>(ByteAt(i));
  std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
  return path;
}

}  // namespace

TEST(ParserFileTest, ReadsThroughKeptRangesGiveTheFilesBytes) {
  TempDir dir;
  const std::string path = WritePattern(dir);
  CParserFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  file.Preload(0, 4096);
  file.Preload(60000, 10000);
  file.Preload(90000, 1 << 20);     // clipped to the end of the file
  file.Preload(kLength + 10, 100);  // past the end: keeps nothing
  EXPECT_TRUE(file.IsPreloaded(0, 4096));
  EXPECT_TRUE(file.IsPreloaded(90000, kLength - 90000));
  EXPECT_FALSE(file.IsPreloaded(4000, 200));
  EXPECT_FALSE(file.IsPreloaded(kLength - 10, 20));

  struct Case {
    uint64_t at;
    size_t count;
  };
  const Case cases[] = {
      {0, 16},         // inside the head
      {4090, 100},     // from the head into bytes not kept
      {59990, 30},     // into a kept range
      {69995, 20},     // out of it
      {3000, 70000},   // across two kept ranges and the gap between them
      {89000, 20000},  // into the tail and past the end: short
      {kLength, 10},   // at the end: nothing
      {20000, 8},      // nowhere kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + "+" + std::to_string(c.count));
    std::vector<uint8_t> got(c.count, 0xee);
    file.Seek(c.at);
    const size_t n = file.Read(got.data(), got.size());
    const size_t expected = c.at >= kLength ? 0 : std::min(c.count, size_t(kLength - c.at));
    ASSERT_EQ(n, expected);
    EXPECT_EQ(file.GetPosition(), c.at + n);
    for (size_t i = 0; i < n; ++i)
      if (got[i] != ByteAt(c.at + i)) FAIL() << "wrong byte at " << c.at + i;
  }
}

TEST(ParserFileTest, SwapHandsOverTheOpenFileAndWhatItKept) {
  TempDir dir;
  const std::string path = WritePattern(dir);
  CParserFile first, second;
  std::string error;
  ASSERT_TRUE(first.Open(path, error)) << error;
  first.Preload(0, 4096);
  first.Seek(100);
  second.Swap(first);
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_EQ(second.GetLength(), kLength);
  EXPECT_EQ(second.GetPosition(), 100u);
  EXPECT_TRUE(second.IsPreloaded(0, 4096));
  uint8_t b[4] = {};
  ASSERT_EQ(second.Read(b, sizeof b), sizeof b);
  EXPECT_EQ(b[0], ByteAt(100));
  EXPECT_EQ(b[3], ByteAt(103));

  // A failed open says why, as errno does.
  EXPECT_FALSE(first.Open(dir / "missing.bin", error));
  EXPECT_EQ(first.OpenErrno(), ENOENT);
}
