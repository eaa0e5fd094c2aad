// SPDX-License-Identifier: GPL-3.0-or-later
// The engine-event table: which posts each libvlc event makes, and how it treats the window's
// pending seek target and the file-opening flag.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/trace.h"
#include "playermessagequeue.h"
#include "player/vlceventadapter.h"

namespace tarvik {

// Calls the adapter's callback directly with hand-made libvlc events, so no engine or media is
// needed, and compares the results with a table. Each row gets its own queue, seek target, opening
// flag and adapter; the posts are then drained from the queue and the two shared words read back.
// Trace lines arrive through a global sink that is swapped in for the loop and put back after it.
// PrintTo lets googletest show a mismatched post as its message number in hex and its wParam.
void PrintTo(const PlayerPost& p, std::ostream* os) {
  *os << "{0x" << std::hex << p.uMsg << std::dec << ", " << p.wParam << "}";
}

namespace {

// Guards g_traces, which the sink appends to and the test clears and reads.
std::mutex g_traceMutex;
std::vector<std::string> g_traces;

void CollectTrace(const char*, int, const std::string& text) {
  std::lock_guard lock(g_traceMutex);
  g_traces.push_back(text);
}

constexpr PlayerPost kNoFix{WM_GPS_NOFIX, 0};

// One row of the table: the event, the state it meets, and the posts, state and trace line it must
// leave.
struct Case {
  const char* name;
  int type;
  int64_t newTime;     // for TimeChanged
  int64_t seekBefore;  // pending seek target when the event arrives
  std::vector<PlayerPost> posts;
  int64_t seekAfter;
  int openingAfter;   // the opening flag is 1 when the event arrives
  const char* trace;  // nullptr: no trace line
};

TEST(VlcEventAdapter, TranslatesEachEngineEvent) {
  // A pending target of 700 is cleared by Opening, Paused and EndReached and kept by the other
  // events. Only TimeChanged with no seek pending drops the opening flag; with one pending it
  // posts nothing and leaves both words alone.
  const Case cases[] = {
      {"Opening", libvlc_MediaPlayerOpening, 0, 700, {kNoFix}, 0, 1, "libvlc_MediaPlayerOpening\n"},
      {"Playing",
       libvlc_MediaPlayerPlaying,
       0,
       700,
       {{WM_PLAYER_STATE, 3}},
       700,
       1,
       "libvlc_MediaPlayerPlaying\n"},
      {"Paused",
       libvlc_MediaPlayerPaused,
       0,
       700,
       {{WM_PLAYER_STATE, 4}},
       0,
       1,
       "libvlc_MediaPlayerPaused\n"},
      {"Stopped",
       libvlc_MediaPlayerStopped,
       0,
       700,
       {kNoFix},
       700,
       1,
       "libvlc_MediaPlayerStopped\n"},
      {"EndReached",
       libvlc_MediaPlayerEndReached,
       0,
       700,
       {{WM_PLAYER_END, 1}},
       0,
       1,
       "libvlc_MediaPlayerEndReached\n"},
      {"EncounteredError",
       libvlc_MediaPlayerEncounteredError,
       0,
       700,
       {{WM_PLAYER_ERROR, 1}},
       700,
       1,
       nullptr},
      {"TimeChanged",
       libvlc_MediaPlayerTimeChanged,
       61234,
       0,
       {{WM_PLAYER_TIME, 61234}},
       0,
       0,
       nullptr},
      // The posted time is the one the event carries, in its low 32 bits.
      {"TimeChanged beyond 32 bits",
       libvlc_MediaPlayerTimeChanged,
       (int64_t{1} << 32) + 5,
       0,
       {{WM_PLAYER_TIME, 5}},
       0,
       0,
       nullptr},
      {"TimeChanged with a seek pending",
       libvlc_MediaPlayerTimeChanged,
       61234,
       700,
       {},
       700,
       1,
       nullptr},
      {"PositionChanged", libvlc_MediaPlayerPositionChanged, 0, 700, {}, 700, 1, nullptr},
      {"SeekableChanged", libvlc_MediaPlayerSeekableChanged, 0, 700, {}, 700, 1, nullptr},
      {"Buffering", libvlc_MediaPlayerBuffering, 0, 700, {}, 700, 1, nullptr},
      {"MediaChanged", libvlc_MediaPlayerMediaChanged, 0, 700, {}, 700, 1, nullptr},
      {"media StateChanged", libvlc_MediaStateChanged, 0, 700, {}, 700, 1, nullptr},
  };
  TraceSink previous = SetTraceSink(CollectTrace);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlayerMessageQueue queue;
    // Both words are declared before the adapter that is given them, so they are destroyed after
    // it.
    std::atomic<int64_t> llSeekTarget{c.seekBefore};
    std::atomic<int> bOpening{1};
    CVlcEventAdapter adapter(queue, llSeekTarget, bOpening);
    {
      std::lock_guard lock(g_traceMutex);
      // Cleared after the adapter is built, so only text traced from here on counts for this row.
      g_traces.clear();
    }

    libvlc_event_t event{};
    event.type = c.type;
    // The event's payload is a union, and this member belongs to TimeChanged alone; the other
    // events keep it zeroed.
    if (c.type == libvlc_MediaPlayerTimeChanged)
      event.u.media_player_time_changed.new_time = c.newTime;
    CVlcEventAdapter::OnVlcEvent(&event, &adapter);

    std::vector<PlayerPost> posts;
    while (auto p = queue.Take()) posts.push_back(*p);
    // Compares number and order as well as content, so an empty list in the table means the event
    // must post nothing.
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(llSeekTarget.load(), c.seekAfter);
    EXPECT_EQ(bOpening.load(), c.openingAfter);
    // Held to the end of the loop body and released before the next row locks the mutex again.
    std::lock_guard lock(g_traceMutex);
    EXPECT_EQ(g_traces, c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{});
  }
  // The sink is global, so the previous one is restored for whatever runs next in this program.
  SetTraceSink(previous);
}

}  // namespace
}  // namespace tarvik
