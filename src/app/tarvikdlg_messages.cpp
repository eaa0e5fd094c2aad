// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: the window's custom events, its timers, the keyboard and closing.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include "app/appstrings.h"
#include "app/commands.h"
#include "app/copyworker.h"
#include "app/helpdialog.h"
#include "app/incidentcommands.h"
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "core/trace.h"
#include "map/basehtmlmap.h"
#include "stringids.h"
#include "widgets/customevents.h"
#include "widgets/gdipbutton.h"
#include "widgets/ketratooltipctrl.h"
#include "widgets/myslidercontrol.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"

bool CTarvikDlg::event(QEvent* e) {
  const int type = static_cast<int>(e->type());
  if (type >= kFirstWindowMessage && type <= kLastWindowMessage) {
    const auto* te = static_cast<CTarvikEvent*>(e);
    if (HandleTarvikEvent(type, te->wParam())) return true;
  }
  if (e->type() == QEvent::MouseButtonPress && m_ui.toolTip) m_ui.toolTip->RelayMouseEvent(e);
  return QWidget::event(e);
}

bool CTarvikDlg::HandleTarvikEvent(int type, intptr_t wParam) {
  switch (type) {
    case WM_LANGUAGE_CHANGED:
      OnLanguageChanged();
      return true;
    case WM_TOGGLE_FULL_WINDOW:
      ToggleFullWindow();
      return true;
    case WM_GROUP_DBLCLK:
      OnGroupDblClk(static_cast<int>(wParam));
      return true;
    case WM_FILE_DBLCLK:
      OnFileDblClk(static_cast<int>(wParam));
      return true;
    case WM_MAP_KIND_CHANGED:
      OnMapKindChanged();
      return true;
    case WM_VOLUME_SLIDER:
      OnVolumeSlider();
      return true;
    case WM_SEEK_SLIDER:
      m_session.SeekToSlider(true);
      return true;
    default:
      return false;
  }
}

void CTarvikDlg::ApplyTitle() {
  m_title.SetText(Lang(textid::kTitle));
  setWindowTitle(m_title.Text());
  setAccessibleName(m_title.Text());
}

void CTarvikDlg::OnLanguageChanged() {
  m_ui.groupList->UpdateColumnText();
  m_ui.fileList->UpdateColumnText();
  ApplyTitle();
  update();
  if (m_pCommands) m_pCommands->Retranslate();
  BuildToolTips();
  if (m_pIncidents) m_pIncidents->OnLanguageChanged();
  if (m_pReadouts) m_pReadouts->Retranslate();
  if (m_pHelpDialog) m_pHelpDialog->Retranslate();
}

void CTarvikDlg::OnVolumeSlider() {
  const int v = m_ui.volumeSlider->value();
  TRACE("Vol = %d\n", 2 * v);
  m_session.SetVolume(v);
}

// Keys are taken before any control of the window sees them: the lists must not eat Space or
// the arrows.
bool CTarvikDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    if (m_ui.toolTip) m_ui.toolTip->RelayMouseEvent(event);
    if (m_pCommands && m_pCommands->HandleKey(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CTarvikDlg::keyPressEvent(QKeyEvent* event) {
  if (!m_pCommands || !m_pCommands->HandleKey(*event)) QWidget::keyPressEvent(event);
}

void CTarvikDlg::closeEvent(QCloseEvent* event) {
  // The placement first: the engine's stop may block on a display that is going away.
  SaveWindowRectNow();
  // A running copy stops within one chunk and removes its partial file.
  m_copy.CancelAndWait();
  m_session.Close();
  event->accept();
}
