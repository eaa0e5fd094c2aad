// SPDX-License-Identifier: GPL-3.0-or-later
// The engine clock between the engine's quarter-second time reports: it runs on at the rate
// from the last report, stops with the playback, and across a seek reads the target until the
// engine plays from there, ignoring the engine's immediate echo of the target and reports of
// the time before.
#include <gtest/gtest.h>

#include <vector>

#include "player/engineclock.h"

using tarvik::CEngineClock;

namespace {

CEngineClock::TimePoint At(int64_t ms) {
  return CEngineClock::TimePoint{} + std::chrono::milliseconds(1000000 + ms);
}

enum class Step { Time, Run, Stop, Seek, Rate, Read };
struct Event {
  Step step;
  int64_t at;            // ms on the wall
  double value;          // the time, the seek target, the rate or the expected reading
  bool seeking = false;  // Read: expected IsSeeking()
};

}  // namespace

TEST(EngineClock, RunsOnBetweenReportsAndFollowsSeeks) {
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"runs on from a report at the rate",
       {{Step::Run, 0, 0},
        {Step::Time, 100, 150},
        {Step::Read, 200, 250},
        {Step::Time, 350, 402},
        {Step::Read, 360, 412},
        {Step::Rate, 360, 2.0},
        {Step::Read, 460, 612}}},
      {"stops with the playback and goes on from there",
       {{Step::Run, 0, 0},
        {Step::Time, 0, 1000},
        {Step::Stop, 300, 0},
        {Step::Read, 5000, 1300},
        {Step::Run, 6000, 0},
        {Step::Read, 6100, 1400}}},
      {"never runs away from a stalled engine",
       {{Step::Run, 0, 0},
        {Step::Time, 0, 1000},
        {Step::Read, 10000, 1000 + CEngineClock::kMaxRunOnMs}}},
      {"a seek reads its target until the engine plays from there",
       {{Step::Run, 0, 0},
        {Step::Time, 0, 5000},
        {Step::Seek, 100, 20000},
        {Step::Read, 100, 20000, true},
        {Step::Time, 101, 20000},  // the engine's echo of the target
        {Step::Time, 120, 5250},   // a report of the time before the seek
        {Step::Read, 300, 20000, true},
        {Step::Time, 400, 20250},
        {Step::Read, 500, 20350, false}}},
      {"a seek back is reached as well",
       {{Step::Run, 0, 0},
        {Step::Time, 0, 30000},
        {Step::Seek, 0, 1000},
        {Step::Time, 10, 30250},
        {Step::Read, 200, 1000, true},
        {Step::Time, 300, 1100},
        {Step::Read, 300, 1100, false}}},
      {"a seek the engine never plays from gives up waiting",
       {{Step::Run, 0, 0},
        {Step::Seek, 0, 99000},
        {Step::Time, 100, 9750},
        {Step::Read, 100, 99000, true},
        {Step::Time, CEngineClock::kSeekPatienceMs + 10, 9800},
        {Step::Read, CEngineClock::kSeekPatienceMs + 10, 9800, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEngineClock clock;
    for (const Event& e : c.events) {
      switch (e.step) {
        case Step::Time:
          clock.OnTime(static_cast<int64_t>(e.value), At(e.at));
          break;
        case Step::Run:
          clock.OnRunning(true, At(e.at));
          break;
        case Step::Stop:
          clock.OnRunning(false, At(e.at));
          break;
        case Step::Seek:
          clock.OnSeek(static_cast<int64_t>(e.value), At(e.at));
          break;
        case Step::Rate:
          clock.OnRate(static_cast<float>(e.value), At(e.at));
          break;
        case Step::Read:
          EXPECT_EQ(clock.Now(At(e.at)), static_cast<int64_t>(e.value)) << "at " << e.at;
          EXPECT_EQ(clock.IsSeeking(), e.seeking) << "at " << e.at;
          break;
      }
    }
  }
}

TEST(EngineClock, SeekTimeIsWhenTheTargetWasPlayedNotWhenItWasReported) {
  CEngineClock clock;
  EXPECT_EQ(clock.LastSeekMs(), -1);
  clock.OnRunning(true, At(0));
  clock.OnSeek(20000, At(1000));
  // Reported 250 ms of playback after the target, 300 ms after the seek: it got there in 50.
  clock.OnTime(20250, At(1300));
  EXPECT_EQ(clock.LastSeekMs(), 50);
  // At half speed those 250 ms of the recording took 500 ms: the report came in time.
  clock.OnRate(0.5f, At(1300));
  clock.OnSeek(40000, At(2000));
  clock.OnTime(40250, At(2400));
  EXPECT_EQ(clock.LastSeekMs(), 0);
  // A new recording starts at 0, still.
  clock.Reset();
  EXPECT_EQ(clock.Now(At(3000)), 0);
  EXPECT_FALSE(clock.IsSeeking());
}
