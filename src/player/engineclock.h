// SPDX-License-Identifier: GPL-3.0-or-later
// CEngineClock: where an engine player's playback stands to the millisecond. The engine reports
// its time only every quarter of a second (a step of the demuxer's clock), and its time is read
// at the moment of the report; between two reports the clock runs on from the last one at the
// playback rate. Two players compared through their clocks differ by what they really differ,
// not by where each happens to be between its reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace tarvik {

class CEngineClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // ---- what the engine reports (its threads) and is told (the owner's thread) ----
  void Reset();                            // a new media: 0, not running
  void OnTime(int64_t ms, TimePoint now);  // a time report
  void OnRunning(bool running, TimePoint now);
  void OnSeek(int64_t ms, TimePoint now);  // a seek was asked for
  void OnRate(float rate, TimePoint now);

  // The playback time now, ms; a seek on its way reads as its target.
  int64_t Now(TimePoint now) const;
  int64_t Now() const { return Now(std::chrono::steady_clock::now()); }
  // A seek has been asked for and the engine has not yet played from its target.
  bool IsSeeking() const;
  // How long the last seek took until the engine played from its target, ms; -1 before any.
  int64_t LastSeekMs() const;

  // The engine's time reports come this far apart at most while it plays; the clock runs on
  // from a report no further than this, so that a stalled engine does not run away.
  static constexpr int64_t kMaxRunOnMs = 700;
  // A report this long after a seek is taken even when it is not near the target (the engine
  // held the seek to the media's end, say).
  static constexpr int64_t kSeekPatienceMs = 2000;

 private:
  int64_t RunOn(TimePoint now) const;  // under the lock
  void Fold(TimePoint now);            // under the lock

  mutable std::mutex m_mutex;
  int64_t m_ms = 0;     // the time at m_stamp
  TimePoint m_stamp{};  // when the clock read m_ms
  bool m_running = false;
  float m_rate = 1.0f;
  int64_t m_seekTarget = -1;  // -1: no seek on its way
  TimePoint m_seekAsked{};
  int64_t m_lastSeekMs = -1;
};

}  // namespace tarvik
