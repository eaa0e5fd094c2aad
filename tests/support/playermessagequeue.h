// SPDX-License-Identifier: GPL-3.0-or-later
// CPlayerMessageQueue: a plain thread-safe queue of the engine's posted messages, for owners that
// have no window system event loop (tests and benchmarks).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "player/vlceventadapter.h"

namespace tarvik {

struct PlayerPost {
  uint32_t uMsg = 0;
  uint64_t wParam = 0;
  bool operator==(const PlayerPost&) const = default;
};

class CPlayerMessageQueue final : public IPlayerEventSink {
 public:
  void PostPlayerMessage(uint32_t uMsg, uint64_t wParam) override;

  // Removes and returns the oldest post, waiting up to `wait` for one.
  std::optional<PlayerPost> Take(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  void Clear();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<PlayerPost> m_posts;
};

}  // namespace tarvik
