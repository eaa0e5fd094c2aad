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

#include "app/appsettingspath.h"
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

void CTarvikDlg::RelayoutControls(int width, int height) {
  if (!m_ui.videoStaticBg) return;
  if (m_fullWindow.IsOn()) {
    m_ui.videoStaticBg->setGeometry(0, 0, width, height);
    FitVideo();
    return;
  }
  LayoutInput in;
  in.width = width;
  in.height = height;
  in.mapWidth = m_frameDrag.Panes().mapWidth;
  in.mapHeight = m_frameDrag.Panes().mapHeight;
  in.groupListHeight = m_frameDrag.Panes().groupListHeight;
  in.mapEnabled = m_map.IsEnabled();
  in.gsensorEnabled = m_bGsensorEnable;
  in.chartHeight = kDefaultChartHeight;
  in.currentMapLeft = m_ui.mapHost->x();
  in.previousMapSplit = m_layout.mapSplit;
  m_layout = ComputeWindowLayout(in);
  const WindowLayout& l = m_layout;

  m_ui.ApplyLayout(l, m_bGsensorEnable);
  m_ui.mapHost->setGeometry(l.map);
  m_map.Place(l.map);

  if (m_pReadouts)
    m_pReadouts->Place(CPlaybackReadouts::ReadoutRect(m_ui.speedLabel->geometry(), l.small),
                       l.tripTimeline, l.about);

  m_ui.videoStaticBg->setGeometry(l.video);
  FitVideo();
}

void CTarvikDlg::FitVideo() {
  QRect r = m_ui.videoStaticBg->geometry();
  if (!m_fullWindow.IsOn()) r.adjust(kVideoEdge, kVideoEdge, -kVideoEdge, -kVideoEdge);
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
  setMask(WindowShape(width(), height(), m_fullWindow.IsOn()));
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
  update();
}

void CTarvikDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), QColor(5, 5, 5));
  if (m_fullWindow.IsOn()) return;
  painter.setPen(QPen(QColor(150, 150, 150), 1));
  const int right = width() - 1;
  const int bottom = height() - 1;
  for (int d : {25, 20, 15, 10}) painter.drawLine(right - d, bottom, right, bottom - d);
  if (!event->rect().intersects(QRect(0, 0, width(), CWindowTitle::kBandHeight))) return;
  // Smaller where a long localised title would run into the GPS lamp, the first instrument.
  m_title.Paint(painter, devicePixelRatioF(), m_ui.gpsStatic->x());
}

QRect CTarvikDlg::MonitorRect() const { return CMonitors::FromWindow(this).GetBounds(); }

CWindowFrameDrag::Hooks CTarvikDlg::FrameDragHooks() {
  CWindowFrameDrag::Hooks hooks;
  hooks.fixedFrame = [this] { return m_bMaximized || m_fullWindow.IsOn(); };
  hooks.clientSize = [this] { return QSize(m_nClientWidth, m_nClientHeight); };
  hooks.relayout = [this] {
    RelayoutControls(m_nClientWidth, m_nClientHeight);
    m_ui.gsensorCtrl->update();
  };
  hooks.ended = [this] { m_map.Restart(); };
  return hooks;
}

void CTarvikDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (m_pPlacement) m_pPlacement->Cancel();  // the user takes the window from here
  m_frameDrag.Press(*event, m_layout);
}

void CTarvikDlg::mouseMoveEvent(QMouseEvent* event) { m_frameDrag.Move(*event, m_layout); }

void CTarvikDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  m_frameDrag.Release(*event);
}

void CTarvikDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  m_frameDrag.CancelMove();
  if (m_ui.speedLabel->geometry().contains(event->position().toPoint())) {
    QMouseEvent forwarded(
        QEvent::MouseButtonDblClick, event->position() - QPointF(m_ui.speedLabel->pos()),
        event->globalPosition(), Qt::LeftButton, Qt::LeftButton, event->modifiers());
    QCoreApplication::sendEvent(m_ui.speedLabel, &forwarded);
    return;
  }
  if (!m_fullWindow.IsOn()) ToggleMaximize();
}

void CTarvikDlg::contextMenuEvent(QContextMenuEvent* event) {
  if (m_fullWindow.IsOn() || event->pos().y() >= 48) return QWidget::contextMenuEvent(event);
  QMenu menu(this);
  m_pCommands->AddToMenu(menu, Command::About);
  menu.exec(event->globalPos());
}

void CTarvikDlg::ToggleMaximize() {
  if (m_fullWindow.IsOn()) return;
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
  m_map.Restart();
}

void CTarvikDlg::OnWindowSize(WindowSizeKind kind) {
  if (m_fullWindow.IsOn()) return;
  m_bMaximized = false;
  Place(WindowSizeRect(kind, MonitorRect()));
}

void CTarvikDlg::Place(const QRect& rect) {
  if (!m_pPlacement) m_pPlacement = new CWindowPlacement(this);
  m_pPlacement->Place(rect);
}

// ---- full-window video mode: the window covers its monitor and shows only the picture ----

void CTarvikDlg::SetFullWindowControls(bool show) {
  m_ui.SetWindowControlsVisible(show, m_bGsensorEnable);
  if (m_pReadouts) m_pReadouts->SetVisible(show);
  if (show && m_map.IsEnabled()) {
    m_ui.mapHost->show();
    if (m_map.View()) m_map.View()->ShowWindow(1);
  } else if (!show) {
    // Left one pixel in size rather than hidden, so the page keeps running.
    m_ui.mapHost->setGeometry(0, 0, 1, 1);
    m_map.Place(QRect(0, 0, 1, 1));
  }
}

void CTarvikDlg::ToggleFullWindow() {
  if (m_videoMountMgr.GetFileCount() == 0) return;
  // Stopped playback stays stopped: playing behind a hidden picture would give sound only.
  const bool paused = m_session.PauseForDialog();
  if (m_fullWindow.IsOn()) {
    const CFullWindowMode::Before before = m_fullWindow.Leave();
    m_ui.videoStaticBg->SetEdge(true);
    SetFullWindowControls(true);
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    // Back to the exact rectangle and mode the window had: a maximised window stays maximised,
    // with its own saved rectangle still there for the next restore.
    setGeometry(before.rect);
    m_bMaximized = before.maximized;
    raise();
    show();
    RelayoutControls(m_nClientWidth, m_nClientHeight);
    ApplyShape();
    update();
  } else {
    m_fullWindow.Enter(m_bMaximized);
    if (!m_bMaximized) m_rcSaved = geometry();
    QRect monitor = MonitorRect();
    TRACE("st = %X\n", static_cast<unsigned>(m_ui.videoStatic->windowFlags()));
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
    m_fullWindow.BringToFrontSoon();
    m_ui.videoStatic->update();
  }
  m_session.ResumeAfterDialog(paused);
}

void CTarvikDlg::OnMinimize() { showMinimized(); }

void CTarvikDlg::PlaceInitially(const QRect& rect) {
  setGeometry(rect);
  m_nClientWidth = width();
  m_nClientHeight = height();
  RelayoutControls(m_nClientWidth, m_nClientHeight);
  m_lastSize = size();
  ApplyShape();
}
