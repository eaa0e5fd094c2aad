// SPDX-License-Identifier: GPL-3.0-or-later
// The incident search reads only the motion of the fixes (time, speed, heading, validity): it
// must be the motion the full read gives, in every container and GPS layout, or the incidents
// would differ from what the track and the clips show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/library/tripincidents.h"
#include "core/recording/timeutil.h"
#include "democard.h"
#include "recordingcard.h"
#include "recordingwriter.h"
#include "tempdir.h"

using namespace tarvik::test;

namespace {

void ExpectSameMotion(const CVideoMountMgr& library) {
  ASSERT_GT(library.GetFileCount(), 0);
  for (int i = 0; i < library.GetFileCount(); ++i) {
    SCOPED_TRACE(library.GetFilePath(i));
    RecordingTelemetry full, motion;
    std::string error;
    const bool fullOk = ReadRecordingTelemetry(library, i, full, error);
    const bool motionOk =
        ReadRecordingTelemetry(library, i, motion, error, kTelemetryAll | kTelemetryMotionOnly);
    EXPECT_EQ(motionOk, fullOk);
    ASSERT_EQ(motion.fixes.size(), full.fixes.size());
    EXPECT_EQ(motion.dblGpsRate, full.dblGpsRate);
    for (size_t k = 0; k < full.fixes.size(); ++k) {
      const TelemetryFix &f = full.fixes[k], &m = motion.fixes[k];
      EXPECT_EQ(m.timeMs, f.timeMs) << k;
      EXPECT_EQ(m.speedKmh, f.speedKmh) << k;
      EXPECT_EQ(HasHeading(m), HasHeading(f)) << k;
      if (HasHeading(f)) EXPECT_EQ(m.headingDeg, f.headingDeg) << k;
      EXPECT_EQ(m.valid, f.valid) << k;
    }
    // The samples are read as they always are.
    ASSERT_EQ(motion.samples.size(), full.samples.size());
    for (size_t k = 0; k < full.samples.size(); ++k) {
      EXPECT_EQ(motion.samples[k].timeMs, full.samples[k].timeMs);
      EXPECT_EQ(motion.samples[k].x, full.samples[k].x);
    }
  }
}

TEST(MotionRead, TheFullReadsMotionInEveryLayout) {
  TempDir dir;
  const int64_t t0 = LocalTimeToTime(2024, 5, 6, 7, 0, 0);
  RecordingSpec base;
  base.gsensorRate = 10;
  base.gsensorRange = 8;
  for (int i = 0; i < 30; ++i)
    base.fixes.push_back(MakeFix(48.1 + i * 1e-4, 11.5, 500, 40 + i % 7, (i * 37) % 360, i % 5 != 3,
                                 {2024, 5, 6, 7, 0, i / 10}));
  base.samples.assign(30, GSensorSample{1, -2, 16});
  int n = 0;
  for (GpsLayout layout : {GpsLayout::Gps0TopLevel, GpsLayout::Gps0InMoov, GpsLayout::GpsTrack})
    for (uint8_t rate : {1, 3, 10}) {
      RecordingSpec s = base;
      s.gpsLayout = layout;
      s.gpsRate = rate;
      for (const char* ext : {"MP4", "MOV", "AVI"}) {
        char name[32];
        std::snprintf(name, sizeof name, "FILE%04d.%s", n, ext);
        WriteRecording(dir / name, t0 + 60 * n++, 30000, s);
      }
    }
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  ASSERT_EQ(library.Open(dir.path(), ""), 1);
  ExpectSameMotion(library);
}

TEST(MotionRead, TheDemoCardsMotion) {
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  ASSERT_EQ(library.Open(DemoCard(), ""), 1);
  ExpectSameMotion(library);
}

}  // namespace
