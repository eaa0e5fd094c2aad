// SPDX-License-Identifier: GPL-3.0-or-later
// The seek in flight: which playback times may drive the views while the engine is on its way
// to a seek target.
#include <gtest/gtest.h>

#include "app/seekflight.h"

namespace {

using namespace std::chrono_literals;

TEST(SeekFlight, PassesOverTheOldPositionUntilTheTargetOrTheLimit) {
  const CSeekFlight::Clock::time_point t0{};
  struct Case {
    const char* what;
    int64_t ms;
    std::chrono::milliseconds after;
    bool accepted;
    bool stillInFlight;
  };
  const Case cases[] = {
      {"the old position", 2000, 100ms, false, true},
      {"just past the target", 30500, 200ms, true, false},
      {"a key frame a second early", 29000, 200ms, true, false},
      {"the old position, for too long", 2000, 1600ms, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSeekFlight flight;
    flight.Start(30000, t0);
    EXPECT_EQ(flight.Accept(c.ms, t0 + c.after), c.accepted);
    EXPECT_EQ(flight.Target() != 0, c.stillInFlight);
  }
  CSeekFlight idle;
  EXPECT_TRUE(idle.Accept(123, t0));
}

}  // namespace
