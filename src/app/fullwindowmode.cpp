// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fullwindowmode.h"

#include <QWidget>

CFullWindowMode::CFullWindowMode(QWidget& window) : m_window(window) {
  m_timerFront.setInterval(kFrontDelayMs);
  connect(&m_timerFront, &QTimer::timeout, this, [this] {
    // No key press is synthesised: raising and activating is all it takes.
    m_timerFront.stop();
    m_window.raise();
    m_window.activateWindow();
  });
}

void CFullWindowMode::Enter(bool maximized) {
  m_before = {m_window.geometry(), maximized};
  m_bOn = true;
}

CFullWindowMode::Before CFullWindowMode::Leave() {
  m_bOn = false;
  return m_before;
}
