// SPDX-License-Identifier: GPL-3.0-or-later
// The playback session without the main window: the real engine plays the demo card's
// recordings, its events cross the thread boundary to the session, which takes them on this
// thread and drives the library (chart, map, instruments) and its own views.
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "app/playbackrules.h"
#include "app/playbacksession.h"
#include "core/library/videomountmgr.h"
#include "fakeviews.h"
#include "widgets/customevents.h"
#include "windowtestutil.h"

using namespace windowtest;
using namespace std::chrono_literals;

namespace {

// The session's views as plain values; the lamp and the slider follow its positions.
class RecordingViews final : public IPlaybackViews, public IPositionObserver {
 public:
  void ShowVideo() override { videoShown = true; }
  void ShowBackground() override { videoShown = false; }
  void FitVideo() override {}
  std::uintptr_t VideoWindow() override { return picture.winId(); }
  void SetPlayButtonImageSet(int set) override { playSet = set; }
  int SliderPos() const override { return slider; }
  bool IsSliderDragging() const override { return false; }
  void SetChartIdle(bool) override {}
  bool IsChartShown() const override { return chartShown; }
  bool IsMapShown() const override { return mapShown; }
  void RecordingOpened() override { ++opened; }
  void ShowPlayerError() override { ++errors; }
  void OnPosition(const PositionNotice& notice) override {
    if (notice.kind == PositionKind::Time) lamp = notice.located;
    if (notice.kind == PositionKind::NoFix || notice.kind == PositionKind::Stopped) lamp = false;
    if (notice.sliderPos >= 0) slider = notice.sliderPos;
  }

  QWidget picture;
  bool videoShown = false;
  int playSet = -1;
  std::optional<bool> lamp;
  int slider = 0;
  bool chartShown = true;
  bool mapShown = true;
  int opened = 0;
  int errors = 0;
};

// Watches the engine's messages on their way into the session: notes the times and ends, and
// holds back one time when asked, to hand it over later.
class EngineWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    const int type = static_cast<int>(event->type());
    if (type < kFirstEngineMessage || type > kLastEngineMessage) return false;
    const auto* e = static_cast<CTarvikEvent*>(event);
    if (holdNextTime && type == WM_PLAYER_TIME) {
      holdNextTime = false;
      held = std::make_unique<CTarvikEvent>(type, e->wParam(), e->lParam());
      return true;
    }
    if (type == WM_PLAYER_TIME) lastTime = static_cast<int64_t>(e->wParam());
    if (type == WM_PLAYER_END) ++ends;
    return false;
  }

  int64_t lastTime = -1;
  int ends = 0;
  bool holdNextTime = false;
  std::unique_ptr<CTarvikEvent> held;
};

struct SessionFixture {
  tarvik::test::FakeViews libraryViews;
  CVideoMountMgr library;
  RecordingViews views;
  CPlaybackSession session{tarvik::CVlcWrap::kDefaultLibrary, library, views};
  EngineWatch watch;
  const int64_t& lastTime = watch.lastTime;  // the last playback time handed to the session
  const int& ends = watch.ends;              // ends of a recording handed to the session

  SessionFixture() {
    views.picture.resize(320, 180);
    views.picture.show();
    libraryViews.AttachLists(library);
    for (IPositionObserver* follower : libraryViews.Followers())
      session.AddPositionObserver(follower);
    session.AddPositionObserver(&views);
    library.Open(DemoCard(), std::string());
    session.installEventFilter(&watch);
  }

  // Lets the session take the engine's messages, as the window's event loop does, until done()
  // holds (or a generous bound runs out).
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds bound = 20s) {
    return WaitFor(done, static_cast<int>(bound.count()));
  }
  // Hands a message held back by the watch to the session now.
  void Deliver(CTarvikEvent& e) { QCoreApplication::sendEvent(&session, &e); }
  // The last time the chart was moved to, -1 when never.
  int ChartTime() const {
    const auto& calls = libraryViews.chart.calls;
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind("SetCurrentTime(", 0) == 0) return std::stoi(it->substr(15));
    return -1;
  }
};

TEST(PlaybackSession, EngineTimesMoveTheLibraryAndTheViews) {
  SessionFixture f;
  ASSERT_EQ(f.library.GetFileCount(), 10);
  ASSERT_TRUE(f.session.AttachEngine());
  f.session.StartOpeningGuard();
  f.session.StartRecording(1, {});  // the card's first recording starts without a position
  EXPECT_TRUE(f.session.IsOpening());
  EXPECT_TRUE(f.views.videoShown);
  EXPECT_EQ(f.views.opened, 1);
  EXPECT_EQ(f.library.GetCurrentFile(), 1);

  // A second of playback: the first time ends the opening, and every time reaches the chart, the
  // map and the slider.
  ASSERT_TRUE(f.Pump([&] { return f.lastTime > 1000; }));
  EXPECT_FALSE(f.session.IsOpening());
  EXPECT_EQ(f.views.playSet, kPauseImageSet);
  EXPECT_EQ(f.ChartTime(), f.lastTime);
  EXPECT_EQ(f.views.slider, SliderPosForTime(f.lastTime, f.session.Player().GetLength()));
  EXPECT_GT(f.views.slider, 0);
  EXPECT_EQ(f.views.lamp, std::optional<bool>(true));
  EXPECT_FALSE(f.libraryViews.map.moves.empty());
  EXPECT_FALSE(f.libraryViews.main.speed.speeds.empty());

  // With the map and the chart switched off they are left alone.
  f.views.chartShown = f.views.mapShown = false;
  f.libraryViews.map.Reset();
  const int chartBefore = f.ChartTime();
  const int64_t from = f.lastTime;
  ASSERT_TRUE(f.Pump([&] { return f.lastTime > from + 500; }));
  EXPECT_TRUE(f.libraryViews.map.moves.empty());
  EXPECT_EQ(f.ChartTime(), chartBefore);
  EXPECT_EQ(f.views.slider, SliderPosForTime(f.lastTime, f.session.Player().GetLength()));
  f.session.Stop();
}

// What the engine posted for a playback that has since been stopped must not move anything.
TEST(PlaybackSession, TimesOfAStoppedPlaybackAreDropped) {
  SessionFixture f;
  ASSERT_TRUE(f.session.AttachEngine());
  f.session.StartRecording(2, {});
  ASSERT_TRUE(f.Pump([&] { return f.lastTime > 500; }));
  f.watch.holdNextTime = true;  // a time still queued when the user stops
  ASSERT_TRUE(f.Pump([&] { return f.watch.held != nullptr; }, 2s));
  f.session.Stop();
  EXPECT_EQ(f.views.slider, 0);
  EXPECT_FALSE(f.views.videoShown);
  const size_t chartCalls = f.libraryViews.chart.calls.size();
  f.Deliver(*f.watch.held);
  EXPECT_EQ(f.views.slider, 0);
  EXPECT_EQ(f.libraryViews.chart.calls.size(), chartCalls);
}

// The end of the last recording brings the first back, paused at its start; without playing on,
// the recording that ended is shown paused at its start.
TEST(PlaybackSession, EndOfRecordingShowsTheFirstPicturePaused) {
  struct Case {
    const char* name;
    bool autoPlayNext;
    int recording;
    int shownAfter;
  };
  const Case cases[] = {
      {"last recording, playing on", true, 9, 0},
      {"playing on switched off", false, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    ASSERT_TRUE(f.session.AttachEngine());
    f.session.SetAutoPlayNext(c.autoPlayNext);
    f.session.StartRecording(c.recording, {});
    ASSERT_TRUE(f.Pump([&] { return f.lastTime > 0; }));
    f.session.SeekTo(f.session.Player().GetLength());  // held half a second before the end
    ASSERT_TRUE(f.Pump([&] { return f.ends > 0; }));
    // Paused at the start once the engine has opened it again.
    ASSERT_TRUE(f.Pump([&] { return f.session.Player().GetState() == libvlc_Paused; }));
    EXPECT_EQ(f.library.GetCurrentFile(), c.shownAfter);
    EXPECT_EQ(f.views.slider, 0);
    EXPECT_EQ(f.views.playSet, kPlayImageSet);
    f.session.Stop();
  }
}

// A recording started at a time plays from there once it plays; a stop before that drops the
// seek, so the next recording started plays from its own start.
TEST(PlaybackSession, StartRecordingAtSeeksOnceTheRecordingPlays) {
  SessionFixture f;
  ASSERT_TRUE(f.session.AttachEngine());
  ASSERT_TRUE(f.session.StartRecordingAt(3, 4000));
  EXPECT_EQ(f.library.GetCurrentFile(), 3);
  EXPECT_EQ(f.session.GetPositionMs(), 4000);
  ASSERT_TRUE(f.Pump([&] { return f.session.GetPendingSeek() == 0 && f.lastTime >= 3900; }));
  EXPECT_LT(f.lastTime, 4000 + 2500);
  // In the recording that plays: a seek at once.
  ASSERT_TRUE(f.session.StartRecordingAt(3, 1500));
  EXPECT_EQ(f.session.GetPendingSeek(), 0);
  EXPECT_EQ(f.session.GetSeekInFlight(), 1500);

  ASSERT_TRUE(f.session.StartRecordingAt(5, 6000));
  f.session.Stop();
  EXPECT_EQ(f.session.GetPendingSeek(), 0);
  f.session.StartRecording(6, {});
  // The slider follows only this recording's times (the watch sees the stopped one's too).
  ASSERT_TRUE(f.Pump([&] { return f.library.GetCurrentFile() == 6 && f.views.slider > 30; }));
  EXPECT_LT(f.views.slider, 300);
  f.session.Stop();
}

}  // namespace
