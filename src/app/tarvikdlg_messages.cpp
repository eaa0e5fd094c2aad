// CTarvikDlg: the window's custom events, its timers, the keyboard and closing.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include "app/appstrings.h"
#include "app/copyworker.h"
#include "app/helpdialog.h"
#include "app/incidentcommands.h"
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "app/windowimages.h"
#include "app/windowstrings.h"
#include "core/trace.h"
#include "map/basehtmlmap.h"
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
    if (HandleTarvikEvent(type, te->wParam(), te->lParam())) return true;
  }
  if (e->type() == QEvent::MouseButtonPress && m_ui.toolTip) m_ui.toolTip->RelayMouseEvent(e);
  return QWidget::event(e);
}

bool CTarvikDlg::HandleTarvikEvent(int type, intptr_t wParam, intptr_t lParam) {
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
      // The engine's messages carry the serial of the recording they were posted for.
      return m_session.OnEngineMessage(type, static_cast<uint64_t>(wParam),
                                       static_cast<uint32_t>(lParam));
  }
}

void CTarvikDlg::OnLanguageChanged() {
  m_ui.groupList->UpdateColumnText();
  m_ui.fileList->UpdateColumnText();
  m_strTitle = Lang(windowtext::kTitle);
  m_nTitleFontSize = 24;
  update();
  setWindowTitle(m_strTitle);
  setAccessibleName(m_strTitle);
  BuildToolTips();
  if (m_pIncidents) m_pIncidents->OnLanguageChanged();
  if (m_pReadouts) m_pReadouts->Retranslate();
  if (m_pHelpDialog) m_pHelpDialog->Retranslate();
}

void CTarvikDlg::OnMapKindChanged() {
  m_iMapKind = CAppSetting::GetInstance().ReadMapKind();
  if (m_pHtmlMap) m_pHtmlMap->SetMapType(m_iMapKind);
  StartMapPageTimer();
}

void CTarvikDlg::OnVolumeSlider() {
  const int v = m_ui.volumeSlider->value();
  TRACE("Vol = %d\n", 2 * v);
  GetPlayer().SetVolume(v);
}

// Keys are taken before any control of the window sees them: the lists must not eat Space or
// the arrows.
bool CTarvikDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    if (m_ui.toolTip) m_ui.toolTip->RelayMouseEvent(event);
    if (HandleHotKey(static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool CTarvikDlg::HandleHotKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (mods != Qt::NoModifier) return false;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape never closes the window; it only leaves full-window mode.
      if (m_bFullWindow) ToggleFullWindow();
      return true;
    case Qt::Key_F5:
      if (m_pHtmlMap) m_pHtmlMap->SetMapType(m_iMapKind);
      StartMapPageTimer();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      OnPlayPause();
      return true;
    case Qt::Key_Left:
      SeekBy(shift ? -30000 : -5000);
      return true;
    case Qt::Key_Right:
      SeekBy(shift ? 30000 : 5000);
      return true;
    case Qt::Key_F11:
      ToggleFullWindow();
      return true;
    case Qt::Key_F1:
      OnHelp();
      return true;
    case Qt::Key_M:
      m_ui.btnMute->SetImageSet(m_ui.btnMute->IsAlternateShown() ? windowimage::kNormalSet
                                                                 : windowimage::kAlternateSet);
      OnMute();
      return true;
    default:
      return !shift && m_pIncidents && m_pIncidents->HandleKey(event->key());
  }
}

void CTarvikDlg::keyPressEvent(QKeyEvent* event) {
  if (!HandleHotKey(event)) QWidget::keyPressEvent(event);
}

void CTarvikDlg::closeEvent(QCloseEvent* event) {
  // The placement first: the engine's stop may block on a display that is going away.
  SaveWindowRectNow();
  // A running copy stops within one chunk and removes its partial file.
  if (m_copyWorker) m_copyWorker->CancelAndWait();
  m_session.Close();
  event->accept();
}
