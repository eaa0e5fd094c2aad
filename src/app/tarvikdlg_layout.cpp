// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: placing the controls, the picture, the window's own frame, title and grips, the
// three gap drags, moving by the background, maximise, minimise, the S/M/L sizes and
// full-window video mode.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include "app/appstrings.h"
#include "app/commands.h"
#include "app/monitor.h"
#include "app/monitors.h"
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "app/windowplacement.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "map/basehtmlmap.h"
#include "stringids.h"
#include "widgets/gdipbutton.h"
#include "widgets/glowtext.h"
#include "widgets/gsensorctrl.h"
#include "widgets/pngstatic.h"
#include "widgets/speedlabelstatic.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "widgets/videostatic.h"

void CTarvikDlg::PlaceControl(int id, const QRect& rect) {
  if (QWidget* w = GetControl(id)) w->setGeometry(rect);
}

void CTarvikDlg::RelayoutControls(int width, int height) {
  if (!m_ui.videoStaticBg) return;
  if (m_bFullWindow) {
    m_ui.videoStaticBg->setGeometry(0, 0, width, height);
    FitVideo();
    return;
  }
  LayoutInput in;
  in.width = width;
  in.height = height;
  in.mapWidth = m_nMapWidth;
  in.mapHeight = m_nMapHeight;
  in.groupListHeight = m_nGroupListHeight;
  in.mapEnabled = m_bMapEnable;
  in.gsensorEnabled = m_bGsensorEnable;
  in.chartHeight = kDefaultChartHeight;
  in.currentMapLeft = m_ui.mapHost->x();
  in.previousMapSplit = m_layout.mapSplit;
  m_layout = ComputeWindowLayout(in);
  const WindowLayout& l = m_layout;

  PlaceControl(IDC_CLOSE, l.close);
  PlaceControl(IDC_MAXIMIZE, l.maximize);
  PlaceControl(IDC_MINIMIZE, l.minimize);
  PlaceControl(IDC_ABOUT, l.about);
  PlaceControl(IDC_LARGE, l.large);
  PlaceControl(IDC_MEDIUM, l.medium);
  PlaceControl(IDC_SMALL, l.small);

  m_ui.mapHost->setGeometry(l.map);
  if (m_pHtmlMap && m_pHtmlMap->IsValid()) m_pHtmlMap->MoveWindow(l.map, true);
  PlaceControl(IDC_FILE_LIST, l.fileList);
  PlaceControl(IDC_SEEK, l.seekSlider);
  if (m_bGsensorEnable) PlaceControl(IDC_GSENSOR, l.chart);
  PlaceControl(IDC_GROUP_LIST, l.groupList);
  PlaceControl(IDC_STATUS_BOARD, l.statusBoard);

  PlaceControl(IDC_OPEN, l.open);
  PlaceControl(IDC_SNAP, l.snapshot);
  PlaceControl(IDC_SAVE, l.saveAs);
  PlaceControl(IDC_DEL, l.del);
  PlaceControl(IDC_CONF, l.config);
  PlaceControl(IDC_SLOW, l.slower);
  PlaceControl(IDC_STOP, l.stop);
  PlaceControl(IDC_PLAY, l.play);
  PlaceControl(IDC_FAST, l.faster);
  PlaceControl(IDC_MUTE, l.mute);
  PlaceControl(IDC_VOLUME, l.volume);
  PlaceControl(IDC_LOOP, l.autoPlayNext);
  PlaceControl(IDC_KML, l.kml);
  PlaceControl(IDC_MAP_SWITCH, l.mapSwitch);
  PlaceControl(IDC_GSR_SWITCH, l.gsensorSwitch);
  PlaceControl(IDC_LOCK, l.unlock);

  if (m_pReadouts)
    m_pReadouts->Place(CPlaybackReadouts::ReadoutRect(m_ui.speedLabel->geometry(), l.small),
                       l.tripTimeline, l.about);

  m_ui.videoStaticBg->setGeometry(l.video);
  FitVideo();
}

void CTarvikDlg::FitVideo() {
  QRect r = m_ui.videoStaticBg->geometry();
  if (!m_bFullWindow) r.adjust(kVideoEdge, kVideoEdge, -kVideoEdge, -kVideoEdge);
  int width = 0;
  int height = 0;
  // Two pictures side by side take the room of two.
  const int across = m_ui.videoStatic->Channels()->PicturesAcross();
  if (m_videoMountMgr.GetResolution(width, height)) r = FitVideoRect(r, width * across, height);
  m_ui.videoStatic->setGeometry(r);
  m_ui.videoStatic->update();
}

void CTarvikDlg::ApplyShape() {
  if (width() <= 0 || height() <= 0) return;
  setMask(WindowShape(width(), height(), m_bFullWindow));
}

void CTarvikDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (width() == 0 && height() == 0) return;
  m_nClientWidth = width();
  m_nClientHeight = height();
  ApplyShape();
  if (size() != m_lastSize) {
    RelayoutControls(m_nClientWidth, m_nClientHeight);
    m_lastSize = size();
  }
  m_bMinimized = false;
  update();
}

void CTarvikDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized))
    m_bMinimized = false;
  QWidget::changeEvent(event);
}

void CTarvikDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), QColor(5, 5, 5));
  if (m_bFullWindow) return;
  painter.setPen(QPen(QColor(150, 150, 150), 1));
  const int right = width() - 1;
  const int bottom = height() - 1;
  for (int d : {25, 20, 15, 10}) painter.drawLine(right - d, bottom, right, bottom - d);
  // The instruments beside the title repaint many times a second; the glowing title is drawn
  // once into a picture and only copied where it is uncovered.
  const QRect titleBand(0, 0, width(), 48);
  if (!event->rect().intersects(titleBand)) return;
  const qreal dpr = devicePixelRatioF();
  if (m_titleCache.isNull() || m_titleCacheText != m_strTitle ||
      m_titleCache.devicePixelRatio() != dpr || m_titleCacheSize != m_nTitleFontSize) {
    const int w = std::max(1, m_nTitleFontSize * (static_cast<int>(m_strTitle.size()) + 2));
    QPixmap cache(QSize(w, 48) * dpr);
    cache.setDevicePixelRatio(dpr);
    cache.fill(Qt::transparent);
    QPainter cachePainter(&cache);
    // Smaller where a long localised title would run into the GPS lamp, the first instrument.
    DrawTitleText(cachePainter, m_strTitle, 50, 4,
                  FitGlowTextSize(m_strTitle, m_nTitleFontSize, m_ui.gpsStatic->x() - 54,
                                  GlowTextStyle::Title()));
    cachePainter.end();
    m_titleCache = cache;
    m_titleCacheText = m_strTitle;
    m_titleCacheSize = m_nTitleFontSize;
  }
  painter.drawPixmap(0, 0, m_titleCache);
}

void CTarvikDlg::DrawTitleText(QPainter& painter, const QString& text, int x, int y, int size) {
  DrawGlowText(painter, text, QPointF(x, y), size, GlowTextStyle::Title());
}

QRect CTarvikDlg::MonitorRect() const { return CMonitors::FromWindow(this).GetBounds(); }

void CTarvikDlg::RestartMapView() {
  if (!m_pHtmlMap || !m_bMapEnable) return;
  // The embedded browser repaints at its new size once it is shown again.
  m_pHtmlMap->ShowWindow(0);
  m_pHtmlMap->ShowWindow(1);
}

void CTarvikDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint p = event->position().toPoint();
  if (m_pPlacement) m_pPlacement->Cancel();  // the user takes the window from here
  const QRect grip(width() - 20, height() - 20, 20, 20);
  if (grip.contains(p)) {
    m_bSizing = true;
  } else if (m_layout.mapSplit.contains(p)) {
    m_bMapSplitDrag = true;
  } else if (m_layout.listSplit.contains(p)) {
    m_bListSplitDrag = true;
  } else if (m_layout.columnSplit.contains(p)) {
    m_bColumnSplitDrag = true;
  } else if (!m_bMaximized && !m_bFullWindow) {
    // Only what reaches the window itself gets here: the title band, its instruments and the
    // uncovered background (the picture, the lists and the buttons take their own presses). The
    // move waits until the pointer has travelled the platform's drag distance, so that a click
    // or the first click of a double-click stays a click.
    m_bMovePending = true;
    m_pressGlobal = event->globalPosition().toPoint();
  }
}

void CTarvikDlg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (m_bSizing) {
    if (!m_bMaximized && !m_bFullWindow) {
      setCursor(Qt::SizeFDiagCursor);
      resize(std::max(p.x(), kMinWindowWidth), std::max(p.y(), kMinWindowHeight));
      m_bMaximized = false;
    }
  } else if (m_bMapSplitDrag) {
    setCursor(Qt::SizeVerCursor);
    m_nMapHeight = (p.y() - 48) / PaneScaleFor(m_nClientWidth, m_nClientHeight).y;
    RelayoutControls(m_nClientWidth, m_nClientHeight);
  } else if (m_bListSplitDrag) {
    setCursor(Qt::SizeVerCursor);
    m_nGroupListHeight =
        (m_nClientHeight - p.y() - 74) / PaneScaleFor(m_nClientWidth, m_nClientHeight).y;
    RelayoutControls(m_nClientWidth, m_nClientHeight);
    m_ui.gsensorCtrl->update();
  } else if (m_bColumnSplitDrag) {
    setCursor(Qt::SizeHorCursor);
    m_nMapWidth = (m_nClientWidth - p.x() - 10) / PaneScaleFor(m_nClientWidth, m_nClientHeight).x;
    RelayoutControls(m_nClientWidth, m_nClientHeight);
    m_ui.gsensorCtrl->update();
  } else if (m_bMoving && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - m_moveOffset);
  } else if (m_bMovePending && (event->buttons() & Qt::LeftButton)) {
    const QPoint global = event->globalPosition().toPoint();
    if ((global - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance()) {
      m_bMovePending = false;
      // The window manager moves the window as if its title bar had been dragged; without one
      // the window follows the mouse itself, from where the press was.
      if (!windowHandle() || !windowHandle()->startSystemMove()) {
        m_moveOffset = m_pressGlobal - pos();
        m_bMoving = true;
        move(global - m_moveOffset);
      }
    }
  } else {
    const QRect grip(width() - 20, height() - 20, 20, 20);
    if (grip.contains(p))
      setCursor(Qt::SizeFDiagCursor);
    else if (m_layout.mapSplit.contains(p) || m_layout.listSplit.contains(p))
      setCursor(Qt::SizeVerCursor);
    else if (m_layout.columnSplit.contains(p))
      setCursor(Qt::SizeHorCursor);
    else
      setCursor(Qt::ArrowCursor);
  }
}

void CTarvikDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPoint p = event->position().toPoint();
  m_bMoving = false;
  m_bMovePending = false;
  bool any = false;
  if (m_bSizing) {
    if (!m_bMaximized && !m_bFullWindow)
      resize(std::max(p.x(), kMinWindowWidth), std::max(p.y(), kMinWindowHeight));
    m_bSizing = false;
    any = true;
  }
  if (m_bMapSplitDrag || m_bListSplitDrag || m_bColumnSplitDrag) {
    m_bMapSplitDrag = m_bListSplitDrag = m_bColumnSplitDrag = false;
    RelayoutControls(m_nClientWidth, m_nClientHeight);
    TraceSettingsWrite(CAppSetting::GetInstance().SavePaneSizes(
        PaneSizes{m_nMapWidth, m_nMapHeight, m_nGroupListHeight}));
    any = true;
  }
  if (any) {
    setCursor(Qt::ArrowCursor);
    RestartMapView();
  }
}

void CTarvikDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  m_bMovePending = false;
  if (m_ui.speedLabel->geometry().contains(event->position().toPoint())) {
    QMouseEvent forwarded(
        QEvent::MouseButtonDblClick, event->position() - QPointF(m_ui.speedLabel->pos()),
        event->globalPosition(), Qt::LeftButton, Qt::LeftButton, event->modifiers());
    QCoreApplication::sendEvent(m_ui.speedLabel, &forwarded);
    return;
  }
  if (!m_bFullWindow) ToggleMaximize();
}

void CTarvikDlg::contextMenuEvent(QContextMenuEvent* event) {
  if (m_bFullWindow || event->pos().y() >= 48) return QWidget::contextMenuEvent(event);
  QMenu menu(this);
  m_pCommands->AddToMenu(menu, Command::About);
  menu.exec(event->globalPos());
}

void CTarvikDlg::ToggleMaximize() {
  if (m_bFullWindow) return;
  if (m_bMaximized) {
    Place(m_rcSaved);
    m_bMaximized = false;
  } else {
    m_rcSaved = geometry();
    m_bMaximized = true;
    Place(MonitorRect());
  }
  raise();
  show();
  RestartMapView();
}

void CTarvikDlg::OnWindowSize(WindowSizeKind kind) {
  if (m_bFullWindow) return;
  m_bMaximized = false;
  Place(WindowSizeRect(kind, MonitorRect()));
}

void CTarvikDlg::Place(const QRect& rect) {
  if (!m_pPlacement) m_pPlacement = new CWindowPlacement(this);
  m_pPlacement->Place(rect);
}

// ---- full-window video mode: the window covers its monitor and shows only the picture ----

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
  GetControl(IDC_STATUS_BOARD)->hide();
  if (m_pReadouts) m_pReadouts->SetVisible(show);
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
  const bool paused = m_session.PauseForDialog();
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
  m_session.ResumeAfterDialog(paused);
}

void CTarvikDlg::OnMinimize() {
  m_bMinimized = true;
  showMinimized();
}

void CTarvikDlg::PlaceInitially(const QRect& rect) {
  setGeometry(rect);
  m_rcNormal = geometry();
  m_nClientWidth = width();
  m_nClientHeight = height();
  RelayoutControls(m_nClientWidth, m_nClientHeight);
  m_lastSize = size();
  ApplyShape();
}
