// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/vlceventadapter.h"

#include "core/trace.h"

namespace tarvik {

void CVlcEventAdapter::OnVlcEvent(const libvlc_event_t* pEvent, void* pUserData) {
  if (!pEvent || !pUserData) return;
  static_cast<CVlcEventAdapter*>(pUserData)->HandleEvent(*pEvent);
}

// Runs on libvlc's threads and calls no libvlc function: libvlc_media_player_stop holds the
// player's input lock while it waits for a running callback to return, so asking the player for
// its time from here can deadlock a Stop. The time comes from the event itself.
void CVlcEventAdapter::HandleEvent(const libvlc_event_t& event) {
  switch (event.type) {
    case libvlc_MediaPlayerOpening:
      m_llSeekTarget.store(0);
      m_sink.PostPlayerMessage(WM_GPS_NOFIX, 0);
      TRACE("libvlc_MediaPlayerOpening\n");
      break;
    case libvlc_MediaPlayerPlaying:
      m_sink.PostPlayerMessage(WM_PLAYER_STATE, libvlc_Playing);
      TRACE("libvlc_MediaPlayerPlaying\n");
      break;
    case libvlc_MediaPlayerPaused:
      m_llSeekTarget.store(0);
      m_sink.PostPlayerMessage(WM_PLAYER_STATE, libvlc_Paused);
      TRACE("libvlc_MediaPlayerPaused\n");
      break;
    case libvlc_MediaPlayerStopped:
      m_sink.PostPlayerMessage(WM_GPS_NOFIX, 0);
      TRACE("libvlc_MediaPlayerStopped\n");
      break;
    case libvlc_MediaPlayerEndReached:
      TRACE("libvlc_MediaPlayerEndReached\n");
      m_sink.PostPlayerMessage(WM_PLAYER_END, 1);
      m_llSeekTarget.store(0);
      break;
    case libvlc_MediaPlayerEncounteredError:
      m_sink.PostPlayerMessage(WM_PLAYER_ERROR, 1);
      break;
    case libvlc_MediaPlayerTimeChanged: {
      // A seek is pending (the seek timer carries it out, as it does while the slider's thumb is
      // dragged): a time reported before that would make the clock jump back and forth.
      if (m_llSeekTarget.load() != 0) break;
      const libvlc_time_t t = event.u.media_player_time_changed.new_time;
      // Cleared before posting, so the window never sees a playback time with opening still set.
      m_bOpening.store(0);
      m_sink.PostPlayerMessage(WM_PLAYER_TIME, static_cast<uint32_t>(t));
      break;
    }
    default:
      break;
  }
}

}  // namespace tarvik
