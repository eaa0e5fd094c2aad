// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the player tests: a plain X11 window to draw into and a harness that wires a
// real wrapper to the event adapter and a message queue, as the main window does.
#pragma once

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ffmpegclip.h"
#include "playermessagequeue.h"
#include "player/vlceventadapter.h"
#include "player/vlcwrap.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer runs only: no library is ever unloaded. The engine's plug-ins and the GL driver they
// load (Mesa's software driver under Xvfb, opened and closed with every video output) keep
// allocations that only their own data refers to; once unmapped, the leak checker reports them
// from an unnamed module that no suppression can match.
extern "C" int dlclose(void*) { return 0; }
#endif

namespace tarvik::test {

using namespace std::chrono_literals;

// A mapped top-level window on $DISPLAY; Id() is 0 when there is no display.
class XTestWindow {
 public:
  explicit XTestWindow(int iWidth = 640, int iHeight = 480) {
    m_pDisplay = XOpenDisplay(nullptr);
    if (!m_pDisplay) return;
    m_window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, iWidth, iHeight,
                                   0, 0, 0);
    XMapWindow(m_pDisplay, m_window);
    XSync(m_pDisplay, False);
  }
  ~XTestWindow() {
    if (!m_pDisplay) return;
    XDestroyWindow(m_pDisplay, m_window);
    XCloseDisplay(m_pDisplay);
  }
  XTestWindow(const XTestWindow&) = delete;
  XTestWindow& operator=(const XTestWindow&) = delete;

  std::uintptr_t Id() const { return m_window; }

 private:
  Display* m_pDisplay = nullptr;
  Window m_window = 0;
};

// Members in the order the main window must keep: sink, shared words and adapter first, so the
// wrapper (last) is destroyed while they still exist.
struct PlayerHarness {
  CPlayerMessageQueue queue;
  std::atomic<int64_t> llSeekTarget{0};
  std::atomic<int> bOpening{0};
  CVlcEventAdapter adapter{queue, llSeekTarget, bOpening};
  XTestWindow window;
  CVlcWrap player;
  std::vector<PlayerPost> seen;  // every post taken from the queue so far

  PlayerHarness() {
    if (!player.IsLoaded()) return;
    player.SetHwnd(window.Id());
    player.AttachEvents(&CVlcEventAdapter::OnVlcEvent, &adapter);
  }

  void Start(const std::string& strPath) {
    player.Open(strPath);
    player.Play();
  }

  // Takes posts until one satisfies `match`. The limit only guards against a hang.
  std::optional<PlayerPost> WaitFor(const std::function<bool(const PlayerPost&)>& match,
                                    std::chrono::milliseconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto post = queue.Take(100ms);
      if (!post) continue;
      seen.push_back(*post);
      if (match(*post)) return post;
    }
    return std::nullopt;
  }
  std::optional<PlayerPost> WaitFor(uint32_t uMsg, std::chrono::milliseconds limit = 20s) {
    return WaitFor([uMsg](const PlayerPost& p) { return p.uMsg == uMsg; }, limit);
  }
  std::optional<PlayerPost> WaitForState(uint64_t uState, std::chrono::milliseconds limit = 20s) {
    return WaitFor(
        [uState](const PlayerPost& p) { return p.uMsg == WM_PLAYER_STATE && p.wParam == uState; },
        limit);
  }
  // Waits for a reported playback time of at least llMs.
  std::optional<PlayerPost> WaitForTime(int64_t llMs, std::chrono::milliseconds limit = 20s) {
    return WaitFor(
        [llMs](const PlayerPost& p) {
          return p.uMsg == WM_PLAYER_TIME && static_cast<int64_t>(p.wParam) >= llMs;
        },
        limit);
  }
  // Collects whatever arrives during `span` of wall time.
  void Drain(std::chrono::milliseconds span) {
    WaitFor([](const PlayerPost&) { return false; }, span);
  }
  std::vector<uint64_t> Times() const {
    std::vector<uint64_t> times;
    for (const auto& p : seen)
      if (p.uMsg == WM_PLAYER_TIME) times.push_back(p.wParam);
    return times;
  }
  int Count(uint32_t uMsg) const {
    int n = 0;
    for (const auto& p : seen) n += p.uMsg == uMsg;
    return n;
  }
};

// Polls until `done` holds, for engine state that settles on the engine's own threads (its
// audio output reports a new volume asynchronously). The limit only guards against a hang.
inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Keeps one engine instance for the whole test program, so libvlc's plug-ins stay loaded while
// the tests create and destroy their own wrappers (see CVlcWrap). It is never released: the
// plug-ins then are still mapped when the leak checker of a sanitizer run looks at the engine's
// own allocations, and its suppressions can name them.
class KeepEngineLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    static CVlcWrap* const s_pKeeper = new CVlcWrap;
    (void)s_pKeeper;
  }
};
inline ::testing::Environment* const g_pKeepEngineLoaded =
    ::testing::AddGlobalTestEnvironment(new KeepEngineLoaded);

inline std::string Clip(int iWidth, int iHeight, int iFps, double dblSeconds,
                        const std::string& strContainer = "mp4", bool bAudio = false) {
  ClipSpec recipe;
  recipe.width = iWidth;
  recipe.height = iHeight;
  recipe.fps = iFps;
  recipe.seconds = dblSeconds;
  recipe.container = strContainer;
  recipe.audio = bAudio;
  return MakeClip(recipe);
}

}  // namespace tarvik::test

// Xlib's short macro names would clash with test code.
#undef None
#undef Bool
#undef Status
#undef Success
#undef Always
