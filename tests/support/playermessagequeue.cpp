// SPDX-License-Identifier: GPL-3.0-or-later
#include "playermessagequeue.h"

namespace tarvik {

void CPlayerMessageQueue::PostPlayerMessage(uint32_t uMsg, uint64_t wParam) {
  {
    std::lock_guard lock(m_mutex);
    m_posts.push_back({uMsg, wParam});
  }
  m_cv.notify_all();
}

std::optional<PlayerPost> CPlayerMessageQueue::Take(std::chrono::milliseconds wait) {
  std::unique_lock lock(m_mutex);
  if (!m_cv.wait_for(lock, wait, [this] { return !m_posts.empty(); })) return std::nullopt;
  PlayerPost post = m_posts.front();
  m_posts.pop_front();
  return post;
}

void CPlayerMessageQueue::Clear() {
  std::lock_guard lock(m_mutex);
  m_posts.clear();
}

}  // namespace tarvik
