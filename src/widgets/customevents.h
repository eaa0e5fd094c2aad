// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikEvent: a window message as a Qt event: the list views' and sliders' notifications and
// the dialogs' notices below, and the engine's messages (player/enginemessages.h), which share
// the numbering. Posted ones cross threads, so they carry plain integers only.
#pragma once

#include <QEvent>
#include <cstdint>

enum WindowMessage : int {
  WM_LANGUAGE_CHANGED = 0xC02,
  WM_TOGGLE_FULL_WINDOW = 0xC04,
  WM_GROUP_DBLCLK = 0xC09,
  WM_FILE_DBLCLK = 0xC0A,
  WM_MAP_KIND_CHANGED = 0xC0B,
  WM_VOLUME_SLIDER = 0xC0C,
  WM_SEEK_SLIDER = 0xC0D,
};

// The range of the window's own messages, the engine's among them.
inline constexpr int kFirstWindowMessage = 0xC01;
inline constexpr int kLastWindowMessage = WM_SEEK_SLIDER;

class CTarvikEvent : public QEvent {
 public:
  CTarvikEvent(int type, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
      : QEvent(static_cast<QEvent::Type>(type)), m_wParam(wParam), m_lParam(lParam) {}

  std::intptr_t wParam() const { return m_wParam; }
  std::intptr_t lParam() const { return m_lParam; }

 private:
  std::intptr_t m_wParam;
  std::intptr_t m_lParam;
};
