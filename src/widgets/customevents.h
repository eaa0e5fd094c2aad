// The window's custom event types: the numbers the playback engine, the list views and the
// owner-drawn controls send to the main window. Posted ones cross threads, so they carry plain
// integers only.
#pragma once

#include <QEvent>
#include <cstdint>

enum TarvikEventType : int {
  WM_PLAYER_ERROR = 0xC01,
  WM_LANGUAGE_CHANGED = 0xC02,
  WM_TOGGLE_FULL_WINDOW = 0xC04,
  WM_PLAYER_STATE = 0xC06,
  WM_PLAYER_TIME = 0xC07,
  WM_PLAYER_END = 0xC08,
  WM_GROUP_DBLCLK = 0xC09,
  WM_FILE_DBLCLK = 0xC0A,
  WM_MAP_KIND_CHANGED = 0xC0B,
  WM_VOLUME_SLIDER = 0xC0C,
  WM_SEEK_SLIDER = 0xC0D,
};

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
