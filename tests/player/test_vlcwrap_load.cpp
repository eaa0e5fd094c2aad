// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the engine: without a usable library the program keeps running, every operation is a
// no-op with its fixed result and the reason is traced; where a bare library name is looked for.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/trace.h"
#include "player/vlcwrap.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::mutex g_traceMutex;
std::vector<std::string> g_traces;

void CollectTrace(const char*, int, const std::string& text) {
  std::lock_guard lock(g_traceMutex);
  g_traces.push_back(text);
}

class TraceCapture {
 public:
  TraceCapture() {
    std::lock_guard lock(g_traceMutex);
    g_traces.clear();
    m_previous = SetTraceSink(CollectTrace);
  }
  ~TraceCapture() { SetTraceSink(m_previous); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(g_traceMutex);
    return g_traces;
  }

 private:
  TraceSink m_previous;
};

// Every operation, with the result it must give when the wrapper is not loaded.
void ExpectInertWrapper(CVlcWrap& w) {
  EXPECT_EQ(w.IsLoaded(), 0);
  EXPECT_EQ(w.IsPlaying(), 0);
  EXPECT_EQ(w.IsPaused(), 0);
  w.SetHwnd(0x1234);
  w.AttachEvents([](const libvlc_event_t*, void*) { FAIL() << "no engine, no events"; }, &w);
  w.Open("/nonexistent/clip.mp4");
  w.Play();
  EXPECT_EQ(w.IsPlaying(), 0);
  w.Pause();
  EXPECT_EQ(w.IsPaused(), 0);
  w.Stop();
  w.SetTime(1000);
  w.SetVolume(50);
  w.SetMute(1);
  w.NextFrame();
  EXPECT_EQ(w.GetState(), 0);
  EXPECT_EQ(w.GetLength(), -1);
  EXPECT_EQ(w.GetTime(), -1);
  EXPECT_EQ(w.SetRate(2.0f), -1);
  EXPECT_FLOAT_EQ(w.GetRate(), 1.0f);
  EXPECT_EQ(w.GetVolume(), -1);
  EXPECT_EQ(w.GetMute(), 0);
  EXPECT_EQ(w.TakeSnapshot("/tmp/tarvik-never-written.jpg"), -1);
  EXPECT_FALSE(fs::exists("/tmp/tarvik-never-written.jpg"));
  EXPECT_EQ(w.SetMarquee(0, 0, "1.2 X", 48, 255, 0xff00ff00u, -1, 1), 0);
  EXPECT_EQ(w.GetVideoWidth(), 0u);
  EXPECT_EQ(w.GetVideoHeight(), 0u);
}

TEST(VlcWrapLoad, EveryOperationGivesItsNotLoadedResult) {
  struct Case {
    const char* library;
    const char* trace;
  };
  const Case cases[] = {
      {"libvlc-not-installed.so.5", "LoadLibrary failed\n"},
      {"/nonexistent/dir/libvlc.so.5", "LoadLibrary failed\n"},
      {"", "LoadLibrary failed\n"},
      // Loads, but is not the engine: the first function looked up is missing.
      {"libm.so.6", "Get function libvlc_new failed!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    TraceCapture capture;
    {
      CVlcWrap w(c.library);
      ExpectInertWrapper(w);
    }
    // Only the construction traces; the inert operations stay silent.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{c.trace});
  }
}

// A bare name is found beside the program before the system's search, as a bundled engine would
// be. The "bundled" copy here is a link to the system's engine under a name nothing else knows.
TEST(VlcWrapLoad, BareNameIsLookedForBesideTheProgram) {
  void* system = dlopen("libvlc.so.5", RTLD_NOW | RTLD_LOCAL);
  if (!system) GTEST_SKIP() << "no system libvlc.so.5";
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(system, "libvlc_new"), &info), 0);
  fs::path real = fs::canonical(info.dli_fname);
  dlclose(system);

  const std::string name = "libvlc-bundled-" + std::to_string(getpid()) + ".so.5";
  fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / name;
  fs::create_symlink(real, beside);
  {
    CVlcWrap w(name.c_str());
    EXPECT_EQ(w.IsLoaded(), 1);
  }
  fs::remove(beside);
  CVlcWrap gone(name.c_str());
  EXPECT_EQ(gone.IsLoaded(), 0);
}

// Pause on a player that never played records the request although the engine ignores it.
TEST(VlcWrapLoad, RequestFlagsOfALoadedPlayerWithoutMedia) {
  CVlcWrap w;
  if (!w.IsLoaded()) GTEST_SKIP() << "no system libvlc.so.5";
  EXPECT_EQ(w.IsPlaying(), 0);
  EXPECT_EQ(w.IsPaused(), 1);
  w.Pause();
  EXPECT_EQ(w.IsPlaying(), 0);
  EXPECT_EQ(w.IsPaused(), 1);
}

}  // namespace
}  // namespace tarvik
