// SPDX-License-Identifier: GPL-3.0-or-later
// Playback engine figures: time from Open+Play to the first reported playback time, and the CPU
// time the wrapper's process spends playing a clip. Run under an X display; scripts/bench-player.sh
// runs it next to the stock command-line player for the CPU comparison.
//
//   bench_player make-clip            print the path of the 1920x1080 30 fps 10 s H.264 clip
//   bench_player latency [clip] [n]   n cold-and-warm measurements of Open+Play -> first time
//   bench_player play <clip>          play the clip to its end, print this process's CPU time
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ffmpegclip.h"
#include "playermessagequeue.h"
#include "player/vlceventadapter.h"
#include "player/vlcwrap.h"

namespace {

using namespace std::chrono_literals;
using tarvik::CPlayerMessageQueue;
using tarvik::CVlcEventAdapter;
using tarvik::CVlcWrap;

// The benchmark programs are not linked with X11; the few calls are looked up at run time.
class XWindow {
 public:
  // Each failed step returns early with m_window still 0, so Id() then gives 0. m_lib and
  // m_display record how far it got, which tells the destructor what to undo.
  XWindow(int w, int h) {
    m_lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!m_lib) return;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(m_lib, "XOpenDisplay"));
    auto root = reinterpret_cast<Window (*)(Display*)>(dlsym(m_lib, "XDefaultRootWindow"));
    auto create = reinterpret_cast<Window (*)(Display*, Window, int, int, unsigned, unsigned,
                                              unsigned, unsigned long, unsigned long)>(
        dlsym(m_lib, "XCreateSimpleWindow"));
    auto map = reinterpret_cast<int (*)(Display*, Window)>(dlsym(m_lib, "XMapWindow"));
    auto sync = reinterpret_cast<int (*)(Display*, int)>(dlsym(m_lib, "XSync"));
    if (!open || !root || !create || !map || !sync) return;
    m_display = open(nullptr);
    if (!m_display) return;
    m_window = create(m_display, root(m_display), 0, 0, w, h, 0, 0, 0);
    map(m_display, m_window);
    // XSync waits until the X server has handled the requests above, so the window exists before
    // its id is handed to the player.
    sync(m_display, 0);
  }
  // The order matters: the two functions live in the library, so the window and display must be
  // closed before dlclose unloads it.
  ~XWindow() {
    if (m_display) {
      auto destroy = reinterpret_cast<int (*)(Display*, Window)>(dlsym(m_lib, "XDestroyWindow"));
      auto close = reinterpret_cast<int (*)(Display*)>(dlsym(m_lib, "XCloseDisplay"));
      destroy(m_display, m_window);
      close(m_display);
    }
    if (m_lib) dlclose(m_lib);
  }
  std::uintptr_t Id() const { return m_window; }

 private:
  void* m_lib = nullptr;
  Display* m_display = nullptr;
  Window m_window = 0;
};

// Member order counts here. The queue and both atomics come before the adapter built from them,
// and player comes last so that it is destroyed first, while the window it was given and the
// adapter receiving its events still exist.
struct Engine {
  CPlayerMessageQueue queue;
  std::atomic<int64_t> llSeekTarget{0};
  std::atomic<int> bOpening{0};
  CVlcEventAdapter adapter{queue, llSeekTarget, bOpening};
  XWindow window{1920, 1080};
  CVlcWrap player;

  Engine() {
    player.SetHwnd(window.Id());
    player.AttachEvents(&CVlcEventAdapter::OnVlcEvent, &adapter);
  }
  // Messages of other kinds taken while waiting are dropped, so a caller cannot wait for them
  // afterwards. The deadline is checked only between Take calls, so a wait can run slightly past
  // limit.
  bool WaitFor(uint32_t uMsg, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto post = queue.Take(50ms);
      if (post && post->uMsg == uMsg) return true;
    }
    return false;
  }
};

// User plus system time of the whole process, so threads started by libvlc count too and the
// result can exceed the wall time.
double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

std::string BenchClip() {
  tarvik::test::ClipSpec recipe;
  recipe.width = 1920;
  recipe.height = 1080;
  recipe.fps = 30;
  recipe.seconds = 10.0;
  return tarvik::test::MakeClip(recipe);
}

// One engine serves all runs, which makes the first run the cold one and the others warm. runs
// must be at least 1 because ms[0] is read unconditionally; main ensures that.
int Latency(const std::string& clip, int runs) {
  Engine e;
  if (!e.player.IsLoaded()) return std::fprintf(stderr, "libvlc did not load\n"), 1;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    // A WM_PLAYER_TIME left in the queue by the previous run would otherwise end WaitFor at once
    // and give a far too short time.
    e.queue.Clear();
    auto t0 = std::chrono::steady_clock::now();
    e.player.Open(clip);
    e.player.Play();
    if (!e.WaitFor(WM_PLAYER_TIME, 20s)) return std::fprintf(stderr, "no time\n"), 1;
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    // Stopping comes after the sample is stored, so its cost stays out of the figure.
    e.player.Stop();
  }
  std::printf("first TimeChanged after Open+Play: first %.0f ms", ms[0]);
  if (ms.size() > 1) {
    // With the default 6 runs, five are warm and index 5 / 2 = 2 is the middle one. For an even
    // number this picks the upper of the two middle values.
    std::vector<double> warm(ms.begin() + 1, ms.end());
    std::sort(warm.begin(), warm.end());
    std::printf(", then median %.0f ms (min %.0f, max %.0f) over %zu runs", warm[warm.size() / 2],
                warm.front(), warm.back(), warm.size());
  }
  std::printf("\n");
  return 0;
}

// Two CPU baselines are taken, one before the engine is built and one after, so loading libvlc can
// be reported apart from playback. The clip has to reach its end within 60 seconds or the run
// fails.
int Play(const std::string& clip) {
  double cpu0 = CpuSeconds();
  Engine e;
  if (!e.player.IsLoaded()) return std::fprintf(stderr, "libvlc did not load\n"), 1;
  double cpuLoaded = CpuSeconds();
  auto t0 = std::chrono::steady_clock::now();
  e.player.Open(clip);
  e.player.Play();
  if (!e.WaitFor(WM_PLAYER_END, 60s)) return std::fprintf(stderr, "no end\n"), 1;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double cpuEnd = CpuSeconds();
  std::printf("played %.2f s wall: CPU %.2f s while playing, %.2f s with engine start-up\n", wall,
              cpuEnd - cpuLoaded, cpuEnd - cpu0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "latency";
  if (mode == "make-clip") {
    std::string clip = BenchClip();
    if (clip.empty()) return 1;
    std::printf("%s\n", clip.c_str());
    return 0;
  }
  // make-clip is handled above this check because it opens no window and so works without a
  // display.
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X display (see scripts/bench-player.sh)\n");
    return 1;
  }
  if (mode == "latency") {
    std::string clip = argc > 2 ? argv[2] : BenchClip();
    // atoi gives 0 for text that is not a number, and max raises that to 1. A single run prints
    // only the first time, without a median.
    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 6;
    return clip.empty() ? 1 : Latency(clip, runs);
  }
  if (mode == "play" && argc > 2) return Play(argv[2]);
  std::fprintf(stderr, "usage: %s make-clip | latency [clip] [runs] | play <clip>\n", argv[0]);
  return 2;
}
