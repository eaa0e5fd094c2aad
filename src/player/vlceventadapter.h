// CVlcEventAdapter: the owner's engine-event callback. It turns libvlc's player events into the
// main window's WM_PLAYER_* messages and clears the two words it shares with the window.
#pragma once

#include <vlc/vlc.h>  // types only

#include <atomic>
#include <cstdint>

namespace tarvik {

// Main-window message numbers of the engine's messages.
inline constexpr uint32_t WM_PLAYER_ERROR = 0xC01;
inline constexpr uint32_t WM_PLAYER_STATE = 0xC06;
inline constexpr uint32_t WM_PLAYER_TIME = 0xC07;
inline constexpr uint32_t WM_PLAYER_END = 0xC08;

// Where the adapter delivers. Both calls come on libvlc's threads and must return without waiting
// for the UI thread: post, never send (QCoreApplication::postEvent is fine).
class IPlayerEventSink {
 public:
  virtual void PostPlayerMessage(uint32_t uMsg, uint64_t wParam) = 0;
  // The GPS indicator is to show its no-fix look.
  virtual void PostGpsNoFix() = 0;

 protected:
  ~IPlayerEventSink() = default;
};

// Attach with CVlcWrap::AttachEvents(&CVlcEventAdapter::OnVlcEvent, &adapter). The adapter (and
// the sink) must outlive the wrapper: declare them before the wrapper member so they are
// destroyed after it.
class CVlcEventAdapter {
 public:
  // llSeekTarget: the window's pending seek target in ms (0 = none). bOpening: the process-wide
  // file-opening flag.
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
