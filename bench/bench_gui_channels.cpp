// SPDX-License-Identifier: GPL-3.0-or-later
// Two channels played together: the playback session plays a front-and-rear moment of two
// 1920 x 1080 30 fps H.264 files for a minute with two seeks, in the video host's channel view,
// and reports this process's CPU time and memory (PSS), the channels' distance by the engines'
// clocks and how long each seek took to reach both at the target. Run once per arrangement,
// each in a process of its own, under an X server (scripts/bench-channels.sh runs all three):
//
//   bench_gui_channels one|corner|side [seconds]
//     one     the front alone (the rear's player is not started)
//     corner  the rear in a corner of the front
//     side    the two side by side
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/playbacksession.h"
#include "core/library/videomountmgr.h"
#include "fakeviews.h"
#include "ffmpegclip.h"
#include "tempdir.h"
#include "widgets/channelview.h"
#include "widgets/videostatic.h"

namespace {

class HostViews final : public IPlaybackViews {
 public:
  explicit HostViews(CVideoStatic& video) : m_video(video) {}
  void ShowVideo() override {}
  void ShowBackground() override {}
  void FitVideo() override {}
  std::uintptr_t VideoWindow() override { return m_video.GetNativeWindow(); }
  void SetPlayButtonImageSet(int) override {}
  int SliderPos() const override { return 0; }
  bool IsSliderDragging() const override { return false; }
  void SetChartIdle(bool) override {}
  bool IsChartShown() const override { return false; }
  bool IsMapShown() const override { return false; }
  void RecordingOpened() override {}
  void ShowPlayerError() override { std::fprintf(stderr, "bench: the engine cannot play\n"); }
  CChannelView* ChannelView() override { return m_video.Channels(); }

 private:
  CVideoStatic& m_video;
};

bool WaitFor(const std::function<bool()>& condition, int ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(500);
  }
  return true;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PssKb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Pss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "corner";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  if (mode != "one" && mode != "corner" && mode != "side") {
    std::fprintf(stderr, "usage: bench_gui_channels one|corner|side [seconds]\n");
    return 2;
  }
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);

  // A moment of a front-and-rear camera: two 1080p files named as one family names them.
  tarvik::test::ClipSpec recipe;
  recipe.width = 1920;
  recipe.height = 1080;
  recipe.fps = 30;
  recipe.seconds = seconds + 15;
  const std::string frontClip = tarvik::test::MakeClip(recipe);
  recipe.source = "testsrc";
  const std::string rearClip = tarvik::test::MakeClip(recipe);
  if (frontClip.empty() || rearClip.empty()) return 1;
  tarvik::test::TempDir card;
  const std::filesystem::path folder = std::filesystem::path(card.path()) / "DCIM" / "Movie";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(frontClip, folder / "2026_0612_083000_0001F.MP4");
  std::filesystem::copy_file(rearClip, folder / "2026_0612_083000_0001R.MP4");

  QWidget window;
  window.resize(1280, 720);
  auto* video = new CVideoStatic(&window);
  video->setGeometry(0, 0, 1280, 720);
  window.show();
  CChannelView& view = *video->Channels();
  view.SetArrangement(mode == "one"      ? ChannelArrangement::FrontOnly
                      : mode == "corner" ? ChannelArrangement::Corner
                                         : ChannelArrangement::SideBySide);

  tarvik::test::FakeViews libraryViews;
  CVideoMountMgr library;
  libraryViews.AttachLists(library);
  library.Open(card.path(), "");
  if (library.GetFileCount() != 1 || library.GetFiles()[0].vecChannels.size() != 1) {
    std::fprintf(stderr, "bench: the two files are not one moment\n");
    return 1;
  }
  HostViews views(*video);
  CPlaybackSession session(tarvik::CVlcWrap::kDefaultLibrary, library, views);
  if (!session.AttachEngine()) return 1;
  session.StartTimers();
  session.StartRecording(0, {});
  const tarvik::CVlcWrap& front = session.Player();
  const CChannelPlayers& channels = session.Channels();
  const bool two = mode != "one";
  const auto rearPlaying = [&] {
    return channels.IsStarted() && channels.Player()->GetState() == libvlc_Playing &&
           channels.Player()->GetTime() > 0;
  };
  if (!WaitFor([&] { return front.GetState() == libvlc_Playing && front.GetTime() > 0; }) ||
      (two && !WaitFor(rearPlaying))) {
    std::fprintf(stderr, "bench: playback did not start\n");
    return 1;
  }
  WaitFor([] { return false; }, 2000);  // past the start-up

  // One minute of play with a seek after a third and after two thirds of it.
  const double cpuFrom = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  long pssMax = 0;
  int64_t worstDrift = 0;
  long driftSamples = 0, overLimit = 0;
  std::vector<int64_t> frontSeeks, rearSeeks;
  int seeksDone = 0;
  qint64 nextPss = 0;
  const int64_t targets[] = {static_cast<int64_t>(seconds) * 1000 / 6,
                             static_cast<int64_t>(seconds) * 1000 * 5 / 6};
  while (wall.elapsed() < seconds * 1000LL) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(20);
    if (seeksDone < 2 && wall.elapsed() >= (seeksDone + 1) * seconds * 1000LL / 3) {
      session.SeekTo(targets[seeksDone]);
      ++seeksDone;
      // Until both play from the target; the clocks tell when each got there.
      WaitFor([&] {
        return !front.Clock().IsSeeking() &&
               (!two || (channels.Player() && !channels.Player()->Clock().IsSeeking()));
      });
      frontSeeks.push_back(front.Clock().LastSeekMs());
      if (two) rearSeeks.push_back(channels.Player()->Clock().LastSeekMs());
      continue;
    }
    if (wall.elapsed() >= nextPss) {
      pssMax = std::max(pssMax, PssKb());
      nextPss = wall.elapsed() + 1000;
    }
    if (!two || !channels.Player()) continue;
    const tarvik::CVlcWrap& rear = *channels.Player();
    if (front.Clock().IsSeeking() || rear.Clock().IsSeeking()) continue;
    if (front.GetState() != libvlc_Playing || rear.GetState() != libvlc_Playing) continue;
    const int64_t drift = std::llabs(rear.GetClock() - front.GetClock());
    worstDrift = std::max(worstDrift, drift);
    ++driftSamples;
    if (drift > CChannelPlayers::kMaxDriftMs) ++overLimit;
  }
  const double cpu = CpuSeconds() - cpuFrom;
  const double wallS = wall.elapsed() / 1000.0;
  pssMax = std::max(pssMax, PssKb());

  std::printf("mode %s: cpu %.2f s in %.1f s (%.0f %% of a core), pss max %ld kB\n", mode.c_str(),
              cpu, wallS, 100.0 * cpu / wallS, pssMax);
  for (size_t i = 0; i < frontSeeks.size(); ++i) {
    std::printf("  seek %zu: front at the target after %lld ms", i + 1,
                static_cast<long long>(frontSeeks[i]));
    if (i < rearSeeks.size())
      std::printf(", rear after %lld ms", static_cast<long long>(rearSeeks[i]));
    std::printf("\n");
  }
  if (two)
    std::printf(
        "  channels apart: at most %lld ms over %ld samples, %ld above %lld ms; %d drifts "
        "corrected\n",
        static_cast<long long>(worstDrift), driftSamples, overLimit,
        static_cast<long long>(CChannelPlayers::kMaxDriftMs), channels.Corrections());
  session.Close();
  session.ReleaseEngine();
  return 0;
}
