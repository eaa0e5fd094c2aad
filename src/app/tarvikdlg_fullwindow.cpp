// CTarvikDlg: full-window video mode, in which the window covers its monitor and shows only the
// picture.
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "core/trace.h"
#include "map/basehtmlmap.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "widgets/videostatic.h"

void CTarvikDlg::SetFullWindowControls(bool show) {
  static const int kControls[] = {
      IDC_PLAY,       IDC_STOP,     IDC_SLOW,  IDC_FAST,   IDC_CONF,       IDC_DEL,
      IDC_SAVE,       IDC_SNAP,     IDC_OPEN,  IDC_LOOP,   IDC_KML,        IDC_MAP_SWITCH,
      IDC_GSR_SWITCH, IDC_LOCK,     IDC_SEEK,  IDC_VOLUME, IDC_GPS,        IDC_CLOSE,
      IDC_MAXIMIZE,   IDC_MINIMIZE, IDC_MUTE,  IDC_LOGO,   IDC_GROUP_LIST, IDC_FILE_LIST,
      IDC_COMPASS,    IDC_SPEED,    IDC_SMALL, IDC_MEDIUM, IDC_LARGE};
  for (int id : kControls)
    if (QWidget* w = GetControl(id)) w->setVisible(show);
  m_ui.gsensorCtrl->setVisible(show && m_bGsensorEnable);
  GetControl(IDC_FLIP)->hide();
  GetControl(IDC_ABOUT)->hide();
  if (m_pReadouts) m_pReadouts->SetVisible(show);
  GetControl(IDC_STATUS_BOARD)->hide();
  if (show && m_bMapEnable) {
    m_ui.mapHost->show();
    if (m_pHtmlMap) m_pHtmlMap->ShowWindow(1);
  } else if (!show) {
    // Left one pixel in size rather than hidden, so the page keeps running.
    m_ui.mapHost->setGeometry(0, 0, 1, 1);
    if (m_pHtmlMap && m_pHtmlMap->IsValid()) m_pHtmlMap->MoveWindow(QRect(0, 0, 1, 1), true);
  }
}

void CTarvikDlg::ToggleFullWindow() {
  if (m_videoMountMgr.GetFileCount() == 0) return;
  // Stopped playback stays stopped: playing behind a hidden picture would give sound only.
  const bool resume = GetPlayer().IsPlaying() && !GetPlayer().IsPaused();
  if (resume) GetPlayer().Pause();
  if (m_bFullWindow) {
    m_bFullWindow = false;
    m_ui.videoStaticBg->SetEdge(true);
    SetFullWindowControls(true);
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    // Back to the exact rectangle and mode the window had: a maximised window stays maximised,
    // with its own saved rectangle still there for the next restore.
    setGeometry(m_rcBeforeFullWindow);
    m_bMaximized = m_bMaximizedBeforeFullWindow;
    raise();
    show();
    RelayoutControls(m_nClientWidth, m_nClientHeight);
    ApplyShape();
    update();
  } else {
    m_rcBeforeFullWindow = geometry();
    m_bMaximizedBeforeFullWindow = m_bMaximized;
    if (!m_bMaximized) m_rcSaved = geometry();
    QRect monitor = MonitorRect();
    TRACE("st = %X\n", static_cast<unsigned>(m_ui.videoStatic->windowFlags()));
    m_bFullWindow = true;
    m_bMaximized = false;
    SetFullWindowControls(false);
    m_ui.videoStaticBg->SetEdge(false);
    // The whole monitor, even when the window already covers it: the layout below is redone
    // whether the size changes or not, and a window manager that remembers a shortened
    // rectangle would give that one back on the way out.
    setGeometry(monitor);
    showFullScreen();
    RelayoutControls(width(), height());
    ApplyShape();
    if (QWidget* play = GetControl(IDC_PLAY)) play->setFocus();
    m_timerFullWindowKey.start();
    m_ui.videoStatic->update();
  }
  if (resume) GetPlayer().Play();
}
