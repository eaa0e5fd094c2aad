// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/seekflight.h"

void CSeekFlight::Start(int64_t target, Clock::time_point now) {
  m_target = target;
  m_started = now;
}

bool CSeekFlight::Accept(int64_t ms, Clock::time_point now) {
  if (m_target == 0) return true;
  if ((ms >= m_target - kBeforeMs && ms <= m_target + kAfterMs) || now - m_started > kMaxWait) {
    m_target = 0;
    return true;
  }
  return false;
}
