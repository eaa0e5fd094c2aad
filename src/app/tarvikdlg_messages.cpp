// CTarvikDlg: the window's custom events, its timers, the keyboard and closing.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QThread>

#include "appstrings.h"
#include "basehtmlmap.h"
#include "copyworker.h"
#include "customevents.h"
#include "gdipbutton.h"
#include "gsensorctrl.h"
#include "incidentcommands.h"
#include "ketratooltipctrl.h"
#include "myslidercontrol.h"
#include "playbackrules.h"
#include "pngstatic.h"
#include "tarvikdlg.h"
#include "tarvikfilelistctrl.h"
#include "tarvikgrouplistctrl.h"
#include "trace.h"
#include "videoslider.h"
#include "windowstrings.h"

void CTarvikDlg::PostPlayerMessage(uint32_t uMsg, uint64_t wParam) {
  QCoreApplication::postEvent(
      this, new CTarvikEvent(static_cast<int>(uMsg), static_cast<intptr_t>(wParam),
                             m_uMediaSerial.load()));
}

bool CTarvikDlg::event(QEvent* e) {
  const int type = static_cast<int>(e->type());
  if (type >= kFirstWindowMessage && type <= kLastWindowMessage) {
    const auto* te = static_cast<CTarvikEvent*>(e);
    if (HandleTarvikEvent(type, te->wParam(), te->lParam())) return true;
  }
  if (e->type() == QEvent::MouseButtonPress && m_toolTip) m_toolTip->RelayMouseEvent(e);
  return QWidget::event(e);
}

bool CTarvikDlg::HandleTarvikEvent(int type, intptr_t wParam, intptr_t lParam) {
  switch (type) {
    case WM_PLAYER_ERROR:
      OnPlayerError(wParam);
      return true;
    case WM_LANGUAGE_CHANGED:
      OnLanguageChanged();
      return true;
    case WM_TOGGLE_FULL_WINDOW:
      ToggleFullWindow();
      return true;
    case WM_GPS_NOFIX:
      SetGpsLamp(false);
      return true;
    case WM_PLAYER_STATE:
      // A state of a playback that has since been stopped or replaced says nothing about now
      // (and only the recording shown paused at its start may be paused by its "playing").
      if (static_cast<uint32_t>(lParam) == m_uMediaSerial.load())
        OnPlayerState(static_cast<int>(wParam));
      return true;
    case WM_PLAYER_TIME:
      // A time of a recording the user has already left is of no use.
      if (static_cast<uint32_t>(lParam) == m_uMediaSerial.load()) OnPlayerTime(wParam);
      return true;
    case WM_PLAYER_END:
      // A late end of an earlier recording must not skip the one just chosen.
      if (static_cast<uint32_t>(lParam) == m_uMediaSerial.load()) OnPlayerEnd();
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
      OnSeekSlider(true);
      return true;
    default:
      return false;
  }
}

void CTarvikDlg::OnPlayerError(intptr_t wParam) {
  // Nothing will report a time for this recording any more.
  g_bOpening = 0;
  m_timerOpening.stop();
  if (wParam != 1) return;
  MessageBox(LangStd(windowtext::kPlayerError), QCoreApplication::applicationName().toStdString(), MsgBoxButtons::Ok,
             MsgBoxIcon::Warning);
}

void CTarvikDlg::OnLanguageChanged() {
  m_groupList->UpdateColumnText();
  m_fileList->UpdateColumnText();
  m_strTitle = Lang(windowtext::kTitle);
  m_nTitleFontSize = 24;
  update();
  setWindowTitle(m_strTitle);
  setAccessibleName(m_strTitle);
  BuildToolTips();
  if (m_pIncidents) m_pIncidents->OnLanguageChanged();
}

void CTarvikDlg::OnPlayerState(int state) {
  if (state == libvlc_Playing && m_firstPicture == FirstPicture::PausePending) {
    // The recording shown paused at its start: libvlc ignored the pause while it was opening.
    // By the time the pause is taken the engine may have gone a little way, or have drawn no
    // picture of this recording yet (the host would keep the last one of the recording before):
    // the seek back to the start makes it draw the first one, paused.
    m_firstPicture = FirstPicture::Shown;
    m_vlcPlayer->Pause();
    m_vlcPlayer->SetTime(0);
    m_seekSlider->setValue(0);
    m_btnPlay->SetImageSet(0);
    return;
  }
  // A late "playing" of the first picture's start must not show "pause" on the button.
  if (m_firstPicture == FirstPicture::Shown && state == libvlc_Playing) return;
  const int set = PlayImageSetForState(state);
  if (set >= 0) m_btnPlay->SetImageSet(set);
}

void CTarvikDlg::OnMapKindChanged() {
  m_iMapKind = CAppSetting::GetInstance().ReadMapKind();
  if (m_pHtmlMap) m_pHtmlMap->SetMapType(m_iMapKind);
  StartMapPageTimer();
}

void CTarvikDlg::OnVolumeSlider() {
  const int v = m_volumeSlider->value();
  TRACE("Vol = %d\n", 2 * v);
  m_vlcPlayer->SetVolume(v);
}

void CTarvikDlg::OnSeekSlider(bool fromDrag) {
  const int64_t length = m_vlcPlayer->GetLength();
  const int pos = m_seekSlider->value();
  const int64_t target = SeekTargetForPos(length, pos);
  TRACE("m_vlcPlayer.SetTime %d \n", pos);
  // The map, chart and instruments follow the thumb.
  if (fromDrag) SyncInstruments(target);
  // While the thumb is dragged the seeks are coalesced, one per tick of timer 103; the release
  // seeks at once.
  if (m_seekSlider->IsDragging())
    m_llSeekTarget = target;
  else
    SeekNow(target);
}

void CTarvikDlg::OnSeekTimer() {
  const int64_t target = m_llSeekTarget.load();
  if (target != 0) SeekNow(target);
}

// 0 stands for "no seek".
void CTarvikDlg::SeekNow(int64_t target) {
  m_llSeekTarget = 0;
  if (target == 0) return;
  m_firstPicture = FirstPicture::None;
  m_vlcPlayer->SetTime(target);
  m_videoMountMgr.DrawDrivenPath(static_cast<uint32_t>(target));
  m_seekFlight.Start(target);
}

void CTarvikDlg::OnOpenCountdownTimer() {
  if (m_nOpenCountdown == 0 || m_nOpenCountdown == -1) return;
  --m_nOpenCountdown;
  if (m_nOpenCountdown == 0 && m_iPendingFile != -1) StartRecording(m_iPendingFile);
}

void CTarvikDlg::OnRateLabelTimer() {
  ShowRateLabel();
  if (m_nRateLabelRepeat > 0)
    --m_nRateLabelRepeat;
  else
    m_timerRateLabel.stop();
}

void CTarvikDlg::OnOpeningTimer() {
  g_bOpening = 0;
  m_timerOpening.stop();
}

// Keys are taken before any control sees them, as the window's message pre-translation did:
// the lists must not eat Space or the arrows.
bool CTarvikDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    if (m_toolTip) m_toolTip->RelayMouseEvent(event);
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
    case Qt::Key_M:
      m_btnMute->SetImageSet(m_btnMute->IsAlternateShown() ? 0 : 1);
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
  m_vlcPlayer->Stop();
  m_timerSeek.stop();
  m_timerOpenCountdown.stop();
  event->accept();
}
