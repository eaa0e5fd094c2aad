// SPDX-License-Identifier: GPL-3.0-or-later
// A gate for the window's incident search in tests: it holds every search on its worker thread,
// so that what the window does meanwhile is done while a search runs.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/incidentsearch.h"

// Holds every incident search on the worker thread as it is about to read its trip's first
// recording, until Open(): what the window does meanwhile, it does while a search runs. Notes
// which recordings of which trip the searches read (trip, index in the trip).
class SearchGate {
 public:
  explicit SearchGate(CIncidentSearch& search) : m_search(search) {
    search.SetProgressHook([state = m_state](int group, int done, int) {
      std::unique_lock lock(state->mutex);
      state->reads.emplace_back(group, done);
      if (done != 0) return;
      state->held = group;
      state->opened.wait(lock, [&] { return state->open; });
      state->held = -1;
    });
  }
  ~SearchGate() {
    Open();
    m_search.SetProgressHook(nullptr);
  }
  void Open() {
    std::lock_guard lock(m_state->mutex);
    m_state->open = true;
    m_state->opened.notify_all();
  }
  // The trip whose search waits at the gate; -1 for none.
  int Held() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->held;
  }
  std::vector<std::pair<int, int>> Reads() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->reads;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int held = -1;
    std::vector<std::pair<int, int>> reads;
  };
  CIncidentSearch& m_search;
  // Shared with the hook, which a search that started under it keeps.
  std::shared_ptr<State> m_state = std::make_shared<State>();
};
