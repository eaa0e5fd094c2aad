// SPDX-License-Identifier: GPL-3.0-or-later
// The wrapper driving the real engine on real clips, drawing into an X window under Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "playertestutil.h"
#include "tempdir.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

class VlcWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    m_harness = std::make_unique<PlayerHarness>();
    ASSERT_TRUE(Player().IsLoaded()) << "the system's libvlc.so.5 did not load";
  }
  void TearDown() override { m_harness.reset(); }

  PlayerHarness& H() { return *m_harness; }
  CVlcWrap& Player() { return m_harness->player; }

  std::unique_ptr<PlayerHarness> m_harness;
  tarvik::test::TempDir m_tmp;
  const fs::path m_dir{m_tmp.path()};
};

// Sets an environment variable for the life of the object. The engine reads the audio
// variables when playback opens its audio device, so a test sets them before Play.
class EnvGuard {
 public:
  EnvGuard(const char* pszName, const std::string& strValue) : m_strName(pszName) {
    if (const char* old = std::getenv(pszName)) m_old = old;
    setenv(pszName, strValue.c_str(), 1);
  }
  ~EnvGuard() {
    if (m_old) {
      setenv(m_strName.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_strName.c_str());
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string m_strName;
  std::optional<std::string> m_old;
};

std::vector<unsigned char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PictureSize {
  unsigned uWidth = 0;
  unsigned uHeight = 0;
  bool operator==(const PictureSize&) const = default;
};

// Size from a JPEG's first start-of-frame marker; {0,0} when the data is not a JPEG.
PictureSize JpegSize(const std::vector<unsigned char>& d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return {};
  size_t i = 2;
  while (i + 9 < d.size()) {
    if (d[i] != 0xFF) return {};
    unsigned char marker = d[i + 1];
    size_t len = (size_t{d[i + 2]} << 8) | d[i + 3];
    if (marker >= 0xC0 && marker <= 0xC3) {
      return {(unsigned{d[i + 7]} << 8) | d[i + 8], (unsigned{d[i + 5]} << 8) | d[i + 6]};
    }
    i += 2 + len;
  }
  return {};
}

// Size from a PNG's IHDR; {0,0} when the data is not a PNG.
PictureSize PngSize(const std::vector<unsigned char>& d) {
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (d.size() < 24 || !std::equal(kSig, kSig + 8, d.begin())) return {};
  auto be32 = [&](size_t o) {
    return (unsigned{d[o]} << 24) | (unsigned{d[o + 1]} << 16) | (unsigned{d[o + 2]} << 8) |
           d[o + 3];
  };
  return {be32(16), be32(20)};
}

// Playback reaches Playing, reports its time several times per second of media, clears the
// opening flag with the first time, and ends with EndReached. GetLength and the picture size
// are the clip's, for each container the camera writes.
TEST_F(VlcWrapTest, PlaysEachContainerToTheEnd) {
  struct Case {
    const char* container;
    int width, height, fps;
    double seconds;
  };
  const Case cases[] = {
      {"mp4", 320, 240, 25, 3.0},
      {"mov", 352, 288, 30, 2.5},
      {"avi", 320, 180, 30, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    std::string clip = Clip(c.width, c.height, c.fps, c.seconds, c.container);
    ASSERT_FALSE(clip.empty());
    H().seen.clear();
    H().bOpening = 1;
    H().Start(clip);
    ASSERT_TRUE(H().WaitForState(libvlc_Playing));
    ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME));
    EXPECT_EQ(H().bOpening.load(), 0);

    const double frameMs = 1000.0 / c.fps;
    EXPECT_NEAR(static_cast<double>(Player().GetLength()), c.seconds * 1000.0, frameMs);
    EXPECT_EQ(Player().GetVideoWidth(), static_cast<unsigned>(c.width));
    EXPECT_EQ(Player().GetVideoHeight(), static_cast<unsigned>(c.height));

    auto end = H().WaitFor(WM_PLAYER_END);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->wParam, 1u);
    std::vector<uint64_t> times = H().Times();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // libvlc reports about every 250-500 ms; demand well over one report per media second.
    EXPECT_GE(static_cast<double>(times.size()), 1.5 * c.seconds);
    EXPECT_GE(static_cast<double>(times.back()), c.seconds * 1000.0 - 1000.0);
    EXPECT_GE(H().Count(WM_GPS_NOFIX), 1);  // from Opening
    EXPECT_EQ(Player().GetState(), libvlc_Ended);
    Player().Stop();
  }
}

TEST_F(VlcWrapTest, SetTimeLandsNearTheTargetAndPendingSeekHoldsTheClock) {
  std::string clip = Clip(320, 240, 25, 8.0);
  ASSERT_FALSE(clip.empty());
  H().Start(clip);
  ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME));

  // While the window holds a seek target, no time reaches it although the engine plays on.
  H().llSeekTarget = 5000;
  H().seen.clear();
  int64_t before = Player().GetTime();
  H().Drain(1200ms);
  EXPECT_EQ(H().Count(WM_PLAYER_TIME), 0);
  EXPECT_GT(Player().GetTime(), before);

  // What timer 103 does with the target.
  Player().SetTime(H().llSeekTarget.exchange(0));
  auto landed = H().WaitForTime(4000);
  ASSERT_TRUE(landed);
  EXPECT_NEAR(static_cast<double>(landed->wParam), 5000.0, 1000.0);
}

TEST_F(VlcWrapTest, SetRateChangesTheSpeedOfMediaTime) {
  std::string clip = Clip(320, 240, 25, 20.0);
  ASSERT_FALSE(clip.empty());
  H().Start(clip);
  ASSERT_TRUE(H().WaitForTime(1));

  // Media time gained per wall second, over the span between two reported times.
  auto speed = [&](std::chrono::milliseconds span) {
    H().WaitFor(WM_PLAYER_TIME);
    auto w0 = std::chrono::steady_clock::now();
    int64_t t0 = Player().GetTime();
    H().Drain(span);
    int64_t t1 = Player().GetTime();
    double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
    return static_cast<double>(t1 - t0) / wall;
  };

  EXPECT_EQ(Player().SetRate(1.0f), 0);
  double normal = speed(1500ms);
  EXPECT_EQ(Player().SetRate(2.0f), 0);
  EXPECT_FLOAT_EQ(Player().GetRate(), 2.0f);
  double fast = speed(1500ms);
  ASSERT_GT(normal, 0.0);
  EXPECT_GT(fast / normal, 1.4) << "normal " << normal << " fast " << fast;
  EXPECT_LT(fast / normal, 3.0) << "normal " << normal << " fast " << fast;
}

// The volume slider's 0..100 reaches the engine doubled, and a volume chosen before a file is
// opened holds for it.
TEST_F(VlcWrapTest, VolumeIsDoubledAndMuteToggles) {
  std::string clip = Clip(320, 240, 25, 6.0, "mp4", true);
  ASSERT_FALSE(clip.empty());
  // Volume and mute live in the audio output: give it ALSA's null device (sound is played and
  // discarded) so the test does not depend on the machine's sound hardware.
  fs::path conf = m_dir / "asound.conf";
  std::ofstream(conf) << "pcm.!default { type null }\n";
  EnvGuard pulse("PULSE_SERVER", "unix:/nonexistent/pulse");
  EnvGuard alsa("ALSA_CONFIG_PATH", conf.string());
  Player().SetVolume(50);
  H().Start(clip);
  ASSERT_TRUE(H().WaitForState(libvlc_Playing));
  ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME));
  auto volumeIs = [&](int expected) {
    return Eventually([&] { return Player().GetVolume() == expected; });
  };
  auto muteIs = [&](int expected) {
    return Eventually([&] { return Player().GetMute() == expected; });
  };
  EXPECT_TRUE(volumeIs(100)) << Player().GetVolume();

  for (int v : {0, 37, 100, 50}) {
    Player().SetVolume(v);
    EXPECT_TRUE(volumeIs(2 * v)) << v << " gave " << Player().GetVolume();
  }
  Player().SetMute(1);
  EXPECT_TRUE(muteIs(1));
  Player().SetMute(0);
  EXPECT_TRUE(muteIs(0));

  // Reopening (what a double-click in the file list does) keeps the chosen volume.
  Player().SetVolume(30);
  Player().Stop();
  H().seen.clear();
  H().Start(clip);
  ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME));
  EXPECT_TRUE(volumeIs(60)) << Player().GetVolume();
}

// The main window pauses before it saves a snapshot; the file is what its name says, at the
// picture's own size, not the window's.
TEST_F(VlcWrapTest, SnapshotsAreJpegOrPngAtThePictureSize) {
  std::string clip = Clip(352, 288, 25, 10.0);
  ASSERT_FALSE(clip.empty());
  // The engine's temporary pictures go to a folder of this test's own: other programs of the
  // suite take snapshots at the same time in the shared one.
  TempDir temp;
  const char* oldTemp = std::getenv("TMPDIR");
  const std::string keptTemp = oldTemp ? oldTemp : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  struct RestoreTemp {
    bool had;
    std::string value;
    ~RestoreTemp() { had ? ::setenv("TMPDIR", value.c_str(), 1) : ::unsetenv("TMPDIR"); }
  } restore{oldTemp != nullptr, keptTemp};

  // No picture yet: nothing to save and no file left behind.
  Player().Open(clip);
  EXPECT_EQ(Player().TakeSnapshot((m_dir / "early.jpg").string()), -1);
  EXPECT_FALSE(fs::exists(m_dir / "early.jpg"));

  Player().Play();
  ASSERT_TRUE(H().WaitForTime(500));
  const PictureSize expected{352, 288};

  fs::path png = m_dir / "playing.png";
  ASSERT_EQ(Player().TakeSnapshot(png.string()), 0);
  EXPECT_EQ(PngSize(ReadAll(png)), expected);

  Player().Pause();
  ASSERT_TRUE(H().WaitForState(libvlc_Paused));
  for (const char* name : {"paused.jpg", "PAUSED2.JPEG", "paused.png"}) {
    SCOPED_TRACE(name);
    fs::path path = m_dir / name;
    ASSERT_EQ(Player().TakeSnapshot(path.string()), 0);
    auto data = ReadAll(path);
    bool jpeg = path.extension() != ".png";
    EXPECT_EQ(jpeg ? JpegSize(data) : PngSize(data), expected);
  }
  // No temporary file of the conversion stays behind.
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
    EXPECT_EQ(e.path().filename().string().rfind("tarvik-snapshot-", 0), std::string::npos)
        << e.path();
  }
}

TEST_F(VlcWrapTest, MarqueeIsAcceptedWhilePlaying) {
  std::string clip = Clip(320, 240, 25, 4.0);
  ASSERT_FALSE(clip.empty());
  H().Start(clip);
  ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME));
  // The play-rate label as the main window shows it.
  EXPECT_EQ(Player().SetMarquee(0, 0, "1.2 X", 24, 255, 0xff00ff00u, -1, 1), 1);
  EXPECT_EQ(Player().SetMarquee(0, 0, "1.0 X", 24, 255, 0xff00ff00u, -1, 0), 1);
  int64_t t = Player().GetTime();
  ASSERT_TRUE(H().WaitForTime(t + 500));
}

// Broken input ends in an error or an empty end, never in a hang and never with a clock.
TEST_F(VlcWrapTest, FilesThatAreNotMediaEndWithoutPlaying) {
  fs::path text = m_dir / "notes.mp4";
  std::ofstream(text) << "this is not a recording\n";
  fs::path truncated = m_dir / "cut.mp4";
  {
    auto data = ReadAll(Clip(320, 240, 25, 2.0));
    ASSERT_GT(data.size(), 400u);
    std::ofstream out(truncated, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), 300);  // header only, no moov
  }
  struct Case {
    fs::path path;
    bool mustBeError;
  };
  const Case cases[] = {
      {m_dir / "missing.mp4", true},
      {text, false},
      {truncated, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    H().seen.clear();
    H().Start(c.path.string());
    auto last = H().WaitFor(
        [](const PlayerPost& p) { return p.uMsg == WM_PLAYER_ERROR || p.uMsg == WM_PLAYER_END; });
    ASSERT_TRUE(last);
    if (c.mustBeError) {
      EXPECT_EQ(last->uMsg, WM_PLAYER_ERROR);
    }
    EXPECT_EQ(last->wParam, 1u);
    EXPECT_EQ(H().Count(WM_PLAYER_TIME), 0);
    int state = Player().GetState();
    EXPECT_TRUE(state == libvlc_Ended || state == libvlc_Error) << state;
    Player().Stop();
  }
}

// Paths from a card reader or a user folder: spaces, non-ASCII and URI-special characters.
TEST_F(VlcWrapTest, OpensPathsWithSpecialCharacters) {
  std::string clip = Clip(320, 240, 25, 1.0);
  ASSERT_FALSE(clip.empty());
  fs::path odd = m_dir / "Fahrt ä #1 %20 ?.mp4";
  fs::copy_file(clip, odd);
  H().Start(odd.string());
  EXPECT_TRUE(H().WaitFor(WM_PLAYER_TIME));
  EXPECT_TRUE(H().WaitFor(WM_PLAYER_END));
}

// Stop waits inside the engine for its threads; it must come back from every state. The limit
// is a hang guard, not a timing.
TEST_F(VlcWrapTest, StopReturnsFromEveryState) {
  std::string clip = Clip(320, 240, 25, 1.0);
  ASSERT_FALSE(clip.empty());
  auto stopReturns = [&] {
    auto done = std::async(std::launch::async, [&] { Player().Stop(); });
    return done.wait_for(20s) == std::future_status::ready;
  };
  struct Step {
    const char* state;
    std::function<void()> reach;
  };
  const Step steps[] = {
      {"no media", [] {}},
      {"opened", [&] { Player().Open(clip); }},
      {"playing",
       [&] {
         H().Start(clip);
         H().WaitFor(WM_PLAYER_TIME);
       }},
      {"paused",
       [&] {
         H().Start(clip);
         H().WaitFor(WM_PLAYER_TIME);
         Player().Pause();
         H().WaitForState(libvlc_Paused);
       }},
      {"ended",
       [&] {
         H().Start(clip);
         H().WaitFor(WM_PLAYER_END);
       }},
      {"error",
       [&] {
         H().Start((m_dir / "none.mp4").string());
         H().WaitFor(WM_PLAYER_ERROR);
       }},
      {"stopped", [] {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    s.reach();
    ASSERT_TRUE(stopReturns());
    EXPECT_EQ(Player().IsPlaying(), 0);
    EXPECT_EQ(Player().IsPaused(), 0);
    int state = Player().GetState();
    EXPECT_TRUE(state == libvlc_Stopped || state == libvlc_NothingSpecial) << state;
  }
}

// The main window stops while the engine is reporting time (seek, stop button, next file). An
// event callback that asked the engine for its time would deadlock here.
TEST_F(VlcWrapTest, StoppingWhileTimeIsReportedNeverHangs) {
  std::string clip = Clip(320, 240, 25, 4.0);
  ASSERT_FALSE(clip.empty());
  Player().Open(clip);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    Player().Play();
    ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME));
    auto done = std::async(std::launch::async, [&] { Player().Stop(); });
    ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
  }
}

// Close ends the playback as Stop does, and the next Open plays. A detached callback hears
// nothing more: the player's events go to the one attached after it.
TEST_F(VlcWrapTest, CloseEndsPlaybackAndDetachedEventsGoToTheNextCallback) {
  const std::string clip = Clip(320, 240, 25, 4.0);
  ASSERT_FALSE(clip.empty());
  H().Start(clip);
  ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME));
  Player().Close();
  EXPECT_FALSE(Player().IsPlaying());
  EXPECT_NE(Player().GetState(), libvlc_Playing);
  H().Start(clip);
  ASSERT_TRUE(H().WaitFor(WM_PLAYER_TIME)) << "no playback after Close";

  CPlayerMessageQueue other;
  std::atomic<int64_t> seekTarget{0};
  std::atomic<int> opening{0};
  CVlcEventAdapter otherAdapter{other, seekTarget, opening};
  Player().DetachEvents();
  while (H().queue.Take()) {
  }  // what came before the detach
  Player().AttachEvents(&CVlcEventAdapter::OnVlcEvent, &otherAdapter);
  bool timed = false;
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       !timed && std::chrono::steady_clock::now() < deadline;)
    if (auto post = other.Take(100ms)) timed = post->uMsg == WM_PLAYER_TIME;
  EXPECT_TRUE(timed) << "the callback attached after the detach hears the playback";
  EXPECT_FALSE(H().queue.Take()) << "the detached callback still hears the player";
  Player().DetachEvents();  // before otherAdapter goes
  Player().AttachEvents(&CVlcEventAdapter::OnVlcEvent, &H().adapter);
}

// CI machines have no sound card: the audio output fails, the picture and the clock do not.
TEST_F(VlcWrapTest, ClipWithAudioPlaysWithoutASoundDevice) {
  std::string clip = Clip(320, 240, 25, 2.0, "mp4", true);
  ASSERT_FALSE(clip.empty());
  // No audio device at all, also on a developer's desktop.
  EnvGuard pulse("PULSE_SERVER", "unix:/nonexistent/pulse");
  EnvGuard alsa("ALSA_CONFIG_PATH", "/nonexistent");
  m_harness = std::make_unique<PlayerHarness>();
  ASSERT_TRUE(Player().IsLoaded());
  H().Start(clip);
  ASSERT_TRUE(H().WaitForTime(1000));
  EXPECT_TRUE(H().WaitFor(WM_PLAYER_END));
  EXPECT_EQ(H().Count(WM_PLAYER_ERROR), 0);
}

}  // namespace
}  // namespace tarvik::test
