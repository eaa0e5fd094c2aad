// SPDX-License-Identifier: GPL-3.0-or-later
// What reading an MP4 GPS track costs when the camera spread its fixes through the media data:
// each fix is a jump of its own, and the bytes read must stay near the fixes themselves.
#include <gtest/gtest.h>

#include <cstring>

#include "core/recording/parserfile.h"
#include "core/recording/tarvikvideoparser.h"
#include "core/recording/telemetryblocks.h"
#include "recordingwriter.h"
#include "runprocess.h"

using namespace tarvik::test;

namespace {

constexpr int kFixes = 40;
constexpr uint64_t kSpacing = 64 * 1024;  // far beyond any read-ahead
// What a single jump may bring along besides what was asked (the first read of a run).
constexpr uint64_t kOneReadAhead = 256;

RecordingSpec SpreadTrack(bool dated) {
  RecordingSpec recipe;
  recipe.gpsLayout = GpsLayout::GpsTrack;
  recipe.mediaBytes = kFixes * kSpacing;
  recipe.trackRecordSpacing = kSpacing;
  for (int i = 0; i < kFixes; ++i) {
    GpsInfo fix = MakeFix(48.1 + i * 1e-4, 11.5, 500, 50, 90, true);
    if (dated) SetTrackTime(fix, {2024, 3, 4, 5, 6, i});
    recipe.fixes.push_back(fix);
  }
  return recipe;
}

class StridedReadTest : public ::testing::Test {
 protected:
  // Parses the recording and returns the bytes the reader read.
  uint64_t Parse(const std::string& path, VideoFileInfo& info) {
    std::memset(&info, 0, sizeof info);
    auto parser = CreateVideoParser(path);
    parser->SetVideoInfo(&info);
    const uint64_t before = ProcessReadChars();
    EXPECT_EQ(parser->LoadFromm_file(path), 0);
    return ProcessReadChars() - before;
  }

  TempDir dir;
};

}  // namespace

TEST_F(StridedReadTest, TrackBlockReadsTheTableAndTheFixesOnly) {
  const RecordingSpec recipe = SpreadTrack(true);
  const std::string path = dir / "FILE0001.MP4";
  WriteLayout(path, IsoRecording(recipe));
  VideoFileInfo info;
  Parse(path, info);
  ASSERT_EQ(info.uiGpsCount, uint32_t(kFixes));

  CParserFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  std::vector<GpsInfo> fixes;
  const uint64_t before = ProcessReadChars();
  ASSERT_EQ(ReadGpsBlock(file, "FILE0001.MP4", info, fixes), TelemetryBlock::Read);
  const uint64_t read = ProcessReadChars() - before;

  ASSERT_EQ(fixes.size(), size_t(kFixes));
  EXPECT_EQ(0, std::memcmp(fixes.data(), recipe.fixes.data(), kFixes * sizeof(GpsInfo)));
  EXPECT_LE(read, kFixes * (sizeof(GpsInfo) + 4) + kOneReadAhead);
}

TEST_F(StridedReadTest, UndatedTrackWalkReadsEachFixOnce) {
  // Without a date the reader looks at every fix; with one it stops after the first. The
  // difference is the fixes it walked, which must cost their own size each.
  const std::string datedPath = dir / "FILE0001.MP4";
  const std::string undatedPath = dir / "FILE0002.MP4";
  WriteLayout(datedPath, IsoRecording(SpreadTrack(true)));
  WriteLayout(undatedPath, IsoRecording(SpreadTrack(false)));
  VideoFileInfo info;
  const uint64_t dated = Parse(datedPath, info);
  const uint64_t undated = Parse(undatedPath, info);
  EXPECT_EQ(info.uiGpsCount, uint32_t(kFixes));
  EXPECT_EQ(info.tmBegin, 0);
  EXPECT_LE(undated, dated + kFixes * sizeof(GpsInfo));
}
