// SPDX-License-Identifier: GPL-3.0-or-later
// Where playback stands in its recording and its trip, the clock time of the frame, and the
// span texts of the time read-outs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/library/triptime.h"
#include "core/library/videomountmgr.h"
#include "recordingcard.h"
#include "tempdir.h"

using namespace tarvik::test;

namespace {

TEST(SpanText, MinutesAndSecondsThenHours) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  const Case cases[] = {
      {0, "0:00"},          {999, "0:00"},  // cut, never rounded up
      {4000, "0:04"},       {59999, "0:59"},        {60000, "1:00"},
      {600000, "10:00"},    {3599999, "59:59"},     {3600000, "1:00:00"},
      {3725000, "1:02:05"}, {36000000, "10:00:00"}, {-5000, "0:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpanText(c.ms), c.text) << c.ms;
  EXPECT_EQ(PositionOfLengthText(4200, 10000), "0:04 / 0:10");
}

// Three recordings of 10 s, 12.5 s and 10 s in one trip, and one of 20 s in a trip of its own.
class TripTimeTest : public testing::Test {
 protected:
  void SetUp() override {
    const int64_t t0 = 1780000000;
    WriteRecording(dir.path() + "/FILE0001.MP4", t0, 10000);
    WriteRecording(dir.path() + "/FILE0002.MP4", t0 + 10, 12500);
    WriteRecording(dir.path() + "/FILE0003.MP4", t0 + 22, 10000);
    WriteRecording(dir.path() + "/FILE0004.MP4", t0 + 3600, 20000);
    library.Init(nullptr, nullptr, nullptr);
    ASSERT_EQ(library.Open(dir.path(), ""), 1);
    ASSERT_EQ(TripFileNames(library),
              (std::vector<std::vector<std::string>>{
                  {"FILE0001.MP4", "FILE0002.MP4", "FILE0003.MP4"}, {"FILE0004.MP4"}}));
  }
  TempDir dir;
  CVideoMountMgr library;
};

TEST_F(TripTimeTest, PositionInRecordingAndTrip) {
  struct Case {
    int index;
    int64_t ms;
    int64_t recordingMs, recordingLength, tripMs, tripLength;
    int group, recordings;
  };
  const Case cases[] = {
      {0, 0, 0, 10000, 0, 32500, 0, 3},
      {0, 4000, 4000, 10000, 4000, 32500, 0, 3},
      {1, 2000, 2000, 12500, 12000, 32500, 0, 3},
      {2, 10000, 10000, 10000, 32500, 32500, 0, 3},  // the trip's very end
      {2, 15000, 10000, 10000, 32500, 32500, 0, 3},  // past the end: held at it
      {1, -300, 0, 12500, 10000, 32500, 0, 3},       // before the start: held at it
      {3, 7000, 7000, 20000, 7000, 20000, 1, 1},     // a trip of one recording
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " @ " << c.ms);
    const TripClock clock = TripClockAt(library, c.index, c.ms);
    ASSERT_TRUE(clock.valid);
    EXPECT_EQ(clock.llRecordingMs, c.recordingMs);
    EXPECT_EQ(clock.llRecordingLengthMs, c.recordingLength);
    EXPECT_EQ(clock.llTripMs, c.tripMs);
    EXPECT_EQ(clock.llTripLengthMs, c.tripLength);
    EXPECT_EQ(clock.iGroup, c.group);
    EXPECT_EQ(clock.nTripRecordings, c.recordings);
  }
  for (int bad : {-1, 4, 1000}) EXPECT_FALSE(TripClockAt(library, bad, 0).valid) << bad;
}

TEST_F(TripTimeTest, ClockTimeIsTheStartPlusThePosition) {
  const TripClock first = TripClockAt(library, 0, 0);
  ASSERT_NE(first.llFrameUtcMs, kNoStartTime);
  // 10 s after the first recording's start, plus 4.5 s into the second one.
  EXPECT_EQ(TripClockAt(library, 1, 4500).llFrameUtcMs - first.llFrameUtcMs, 14500);
  EXPECT_EQ(TripClockAt(library, 3, 0).llFrameUtcMs - first.llFrameUtcMs, 3600000);
}

TEST_F(TripTimeTest, SegmentsLieEndToEnd) {
  const std::vector<TripSegment> trip = TripSegments(library, 0);
  ASSERT_EQ(trip.size(), 3u);
  const int64_t starts[] = {0, 10000, 22500};
  const int64_t lengths[] = {10000, 12500, 10000};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(trip[i].iRecording, i);
    EXPECT_EQ(trip[i].llStartMs, starts[i]);
    EXPECT_EQ(trip[i].llLengthMs, lengths[i]);
  }
  ASSERT_EQ(TripSegments(library, 1).size(), 1u);
  EXPECT_EQ(TripSegments(library, 1)[0].iRecording, 3);
  EXPECT_TRUE(TripSegments(library, 2).empty());
  EXPECT_TRUE(TripSegments(library, -1).empty());
}

}  // namespace
