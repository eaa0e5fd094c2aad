// SPDX-License-Identifier: GPL-3.0-or-later
// Opening recording after recording (play-on, list double-clicks) must not grow the process: each
// Open releases the media of the file before, and resident memory settles.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "playertestutil.h"

namespace tarvik::test {
namespace {

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

TEST(VlcWrapMemory, ThreeHundredOpensSettle) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // Very short clips of a few sizes, so the picture format changes from file to file as it does
  // between a camera's front and rear recordings.
  const std::string clips[] = {
      Clip(160, 120, 25, 0.4),
      Clip(176, 144, 25, 0.4),
      Clip(160, 90, 30, 0.4),
  };
  for (const auto& c : clips) ASSERT_FALSE(c.empty());

  PlayerHarness h;
  ASSERT_TRUE(h.player.IsLoaded());
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps freed memory in quarantine, so resident size grows without any leak;
  // the media count test below still runs.
  GTEST_SKIP() << "resident size means nothing under AddressSanitizer";
#endif
  constexpr int kOpens = 300;
  double first = 0, warm = 0, half = 0, last = 0;
  for (int i = 1; i <= kOpens; ++i) {
    h.Start(clips[i % 3]);
    // Playing means the file is open and its decoders run; every tenth file is played until its
    // first picture has been shown and its time reported.
    ASSERT_TRUE(h.WaitForState(libvlc_Playing)) << "open " << i;
    if (i % 10 == 0) {
      ASSERT_TRUE(h.WaitFor(WM_PLAYER_TIME)) << "open " << i;
    }
    h.seen.clear();
    if (i == 1) first = ResidentMiB();
    if (i == 100) warm = ResidentMiB();
    if (i == 200) half = ResidentMiB();
    if (i == kOpens) last = ResidentMiB();
  }
  h.player.Stop();
  std::printf("resident after 1 open %.1f MiB, 100 %.1f MiB, 200 %.1f MiB, %d %.1f MiB\n", first,
              warm, half, kOpens, last);
  RecordProperty("rss_mib_100", std::to_string(warm));
  RecordProperty("rss_mib_300", std::to_string(last));
  // Allocator noise and the engine's caches move a few MiB; a leak per open would keep climbing.
  EXPECT_LT(last - warm, 12.0);
  EXPECT_LT(last - half, 8.0);
}

// Counts the media objects libvlc frees, by listening on each media the player is given.
struct MediaFreedCounter {
  decltype(&libvlc_media_event_manager) pfnEventManager = nullptr;
  decltype(&libvlc_event_attach) pfnAttach = nullptr;
  std::atomic<int> nChanged{0};
  std::atomic<int> nFreed{0};

  static void OnFreed(const libvlc_event_t*, void* self) {
    static_cast<MediaFreedCounter*>(self)->nFreed++;
  }
  // MediaChanged is sent synchronously by the Open that hands the player its new media, which is
  // alive then: that is the moment to listen for its release.
  static void OnPlayerEvent(const libvlc_event_t* e, void* pSelf) {
    auto* self = static_cast<MediaFreedCounter*>(pSelf);
    if (e->type != libvlc_MediaPlayerMediaChanged || !e->u.media_player_media_changed.new_media)
      return;
    self->nChanged++;
    self->pfnAttach(self->pfnEventManager(e->u.media_player_media_changed.new_media),
                    libvlc_MediaFreed, &MediaFreedCounter::OnFreed, self);
  }
};

TEST(VlcWrapMemory, EachOpenReleasesThePreviousMedia) {
  // The same library the wrapper loads (it stays mapped), for the two calls the count needs.
  void* lib = dlopen(CVlcWrap::kDefaultLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) GTEST_SKIP() << "no system libvlc.so.5";
  MediaFreedCounter counter;
  counter.pfnEventManager =
      reinterpret_cast<decltype(counter.pfnEventManager)>(dlsym(lib, "libvlc_media_event_manager"));
  counter.pfnAttach =
      reinterpret_cast<decltype(counter.pfnAttach)>(dlsym(lib, "libvlc_event_attach"));
  ASSERT_TRUE(counter.pfnEventManager && counter.pfnAttach);

  const std::string clips[] = {Clip(160, 120, 25, 0.4), Clip(176, 144, 25, 0.4)};
  constexpr int kOpens = 20;
  {
    CVlcWrap player;
    ASSERT_TRUE(player.IsLoaded());
    player.AttachEvents(&MediaFreedCounter::OnPlayerEvent, &counter);
    for (int i = 0; i < kOpens; ++i) player.Open(clips[i % 2]);
    EXPECT_EQ(counter.nChanged.load(), kOpens);
    // Only the media of the file opened last is still held (by the wrapper and the player).
    EXPECT_EQ(counter.nFreed.load(), kOpens - 1);
  }
  EXPECT_EQ(counter.nFreed.load(), kOpens);
  dlclose(lib);
}

}  // namespace
}  // namespace tarvik::test
