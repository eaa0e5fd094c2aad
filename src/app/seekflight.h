// SPDX-License-Identifier: GPL-3.0-or-later
// A seek handed to the engine and not yet confirmed by a playback time at its target. Until it
// is, the engine may still report times of the old position, which would throw the slider and
// the instruments back for a moment; those are passed over.
#pragma once

#include <chrono>
#include <cstdint>

class CSeekFlight {
 public:
  using Clock = std::chrono::steady_clock;

  // A seek to target (ms) has just been handed to the engine.
  void Start(int64_t target, Clock::time_point now = Clock::now());
  void Clear() { m_target = 0; }
  // The target of the seek in flight; 0 when none.
  int64_t Target() const { return m_target; }
  // Whether playback time ms may drive the views. A time near the target ends the flight; a
  // time far from it is passed over, but never for longer than kMaxWait after the seek (an
  // engine that lands elsewhere, say on a key frame, is believed then).
  bool Accept(int64_t ms, Clock::time_point now = Clock::now());

  static constexpr int64_t kBeforeMs = 1000;  // a landing this much before the target counts
  static constexpr int64_t kAfterMs = 2000;   // and this much after it
  static constexpr std::chrono::milliseconds kMaxWait{1500};

 private:
  int64_t m_target = 0;
  Clock::time_point m_started;
};
