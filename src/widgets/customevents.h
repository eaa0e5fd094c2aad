// CTarvikEvent: a window message (core/windowmessages.h) as a Qt event. Posted ones cross
// threads, so they carry plain integers only.
#pragma once

#include <QEvent>
#include <cstdint>

#include "core/windowmessages.h"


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
