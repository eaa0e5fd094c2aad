// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/engineclock.h"

#include <algorithm>

namespace tarvik {

namespace {

int64_t MsBetween(CEngineClock::TimePoint from, CEngineClock::TimePoint to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

void CEngineClock::Reset() {
  std::lock_guard lock(m_mutex);
  m_ms = 0;
  m_running = false;
  m_seekTarget = -1;
}

int64_t CEngineClock::RunOn(TimePoint now) const {
  if (!m_running || m_seekTarget >= 0) return 0;
  const int64_t wall = std::clamp<int64_t>(MsBetween(m_stamp, now), 0, kMaxRunOnMs);
  return static_cast<int64_t>(static_cast<double>(wall) * m_rate);
}

void CEngineClock::Fold(TimePoint now) {
  m_ms += RunOn(now);
  m_stamp = now;
}

void CEngineClock::OnTime(int64_t ms, TimePoint now) {
  std::lock_guard lock(m_mutex);
  if (m_seekTarget >= 0) {
    // The engine answers a seek at once with the target itself, before it has played anything
    // from there; a report of the time before the seek may still be on its way. The clock
    // runs again from the first report of playback at or just after the target.
    const bool fromTarget = ms > m_seekTarget && ms <= m_seekTarget + kSeekPatienceMs;
    if (!fromTarget && MsBetween(m_seekAsked, now) < kSeekPatienceMs) return;
    // The report is of a moment already played since the target: the target was reached that
    // long (at the rate) before now.
    const int64_t played = fromTarget ? static_cast<int64_t>((ms - m_seekTarget) / m_rate) : 0;
    m_lastSeekMs = std::max<int64_t>(0, MsBetween(m_seekAsked, now) - played);
    m_seekTarget = -1;
  }
  m_ms = ms;
  m_stamp = now;
}

void CEngineClock::OnRunning(bool running, TimePoint now) {
  std::lock_guard lock(m_mutex);
  Fold(now);
  m_running = running;
}

void CEngineClock::OnSeek(int64_t ms, TimePoint now) {
  std::lock_guard lock(m_mutex);
  m_ms = ms;
  m_stamp = now;
  m_seekTarget = ms;
  m_seekAsked = now;
}

void CEngineClock::OnRate(float rate, TimePoint now) {
  std::lock_guard lock(m_mutex);
  Fold(now);
  if (rate > 0) m_rate = rate;
}

int64_t CEngineClock::Now(TimePoint now) const {
  std::lock_guard lock(m_mutex);
  if (m_seekTarget >= 0) return m_seekTarget;
  return m_ms + RunOn(now);
}

bool CEngineClock::IsSeeking() const {
  std::lock_guard lock(m_mutex);
  return m_seekTarget >= 0;
}

int64_t CEngineClock::LastSeekMs() const {
  std::lock_guard lock(m_mutex);
  return m_lastSeekMs;
}

}  // namespace tarvik
