// The main window's message numbers, in one list: the playback engine's messages (posted from its
// threads through IPlayerEventSink), the list views' and sliders' notifications and the dialogs'
// notices. Plain integers, no Qt: the engine layer and the test message queue use them as they
// are, the widgets wrap them in CTarvikEvent (widgets/customevents.h).
#pragma once

#include <cstdint>

enum TarvikEventType : int {
  WM_PLAYER_ERROR = 0xC01,
  WM_LANGUAGE_CHANGED = 0xC02,
  WM_TOGGLE_FULL_WINDOW = 0xC04,
  // The engine's "GPS lamp to no fix" step: the engine's threads never touch a widget.
  WM_GPS_NOFIX = 0xC05,
  WM_PLAYER_STATE = 0xC06,
  WM_PLAYER_TIME = 0xC07,
  WM_PLAYER_END = 0xC08,
  WM_GROUP_DBLCLK = 0xC09,
  WM_FILE_DBLCLK = 0xC0A,
  WM_MAP_KIND_CHANGED = 0xC0B,
  WM_VOLUME_SLIDER = 0xC0C,
  WM_SEEK_SLIDER = 0xC0D,
};

// The range the window dispatches as its own messages.
inline constexpr int kFirstWindowMessage = WM_PLAYER_ERROR;
inline constexpr int kLastWindowMessage = WM_SEEK_SLIDER;
