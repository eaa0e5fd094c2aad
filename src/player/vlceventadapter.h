// SPDX-License-Identifier: GPL-3.0-or-later
// CVlcEventAdapter: the owner's engine-event callback. It turns libvlc's player events into the
// playback session's WM_PLAYER_* and WM_GPS_NOFIX messages (player/enginemessages.h) and clears
// the two words it shares with the session.
#pragma once

#include <vlc/vlc.h>  // types only

#include <atomic>
#include <cstdint>

#include "player/enginemessages.h"

namespace tarvik {

// Where the adapter delivers. Calls come on libvlc's threads and must return without waiting
// for the UI thread: post, never send (QCoreApplication::postEvent is fine).
class IPlayerEventSink {
 public:
  virtual void PostPlayerMessage(uint32_t uMsg, uint64_t wParam) = 0;

 protected:
  ~IPlayerEventSink() = default;
};

// Attach with CVlcWrap::AttachEvents(&CVlcEventAdapter::OnVlcEvent, &adapter). The adapter (and
// the sink) must outlive the wrapper: declare them before the wrapper member so they are
// destroyed after it.
class CVlcEventAdapter {
 public:
  // llSeekTarget: the session's pending seek target in ms (0 = none). bOpening: the session's
  // file-opening flag (a recording handed to the engine, no playback time for it yet).
  CVlcEventAdapter(IPlayerEventSink& sink, std::atomic<int64_t>& llSeekTarget,
                   std::atomic<int>& bOpening)
      : m_sink(sink), m_llSeekTarget(llSeekTarget), m_bOpening(bOpening) {}
  CVlcEventAdapter(const CVlcEventAdapter&) = delete;
  CVlcEventAdapter& operator=(const CVlcEventAdapter&) = delete;

  // libvlc_callback_t; pUserData is the adapter.
  static void OnVlcEvent(const libvlc_event_t* pEvent, void* pUserData);

  void HandleEvent(const libvlc_event_t& event);

 private:
  IPlayerEventSink& m_sink;
  std::atomic<int64_t>& m_llSeekTarget;
  std::atomic<int>& m_bOpening;
};

}  // namespace tarvik
