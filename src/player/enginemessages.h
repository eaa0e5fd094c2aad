// SPDX-License-Identifier: GPL-3.0-or-later
// The playback engine's messages, posted from its threads through IPlayerEventSink. Plain
// integers, no Qt: the engine layer and the test message queue use them as they are; the
// playback session takes them as CTarvikEvents (widgets/customevents.h), whose numbers they
// share.
#pragma once

#include <cstdint>

enum EngineMessage : int {
  WM_PLAYER_ERROR = 0xC01,
  // The engine's "GPS lamp to no fix" step: the engine's threads never touch a widget.
  WM_GPS_NOFIX = 0xC05,
  WM_PLAYER_STATE = 0xC06,
  WM_PLAYER_TIME = 0xC07,
  WM_PLAYER_END = 0xC08,
};

// The range the playback session takes as the engine's.
inline constexpr int kFirstEngineMessage = WM_PLAYER_ERROR;
inline constexpr int kLastEngineMessage = WM_PLAYER_END;
