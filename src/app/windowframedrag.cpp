// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowframedrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "app/appsettingspath.h"
#include "core/trace.h"

namespace {

constexpr int kGripSize = 20;           // the size grip in the bottom-right corner
constexpr int kTitleBandHeight = 48;    // above the map's gap
constexpr int kListBottomMargin = 74;   // below the file list: the buttons' row
constexpr int kColumnRightMargin = 10;  // right of the map column

QRect GripRect(const QWidget& window) {
  return QRect(window.width() - kGripSize, window.height() - kGripSize, kGripSize, kGripSize);
}

}  // namespace

void CWindowFrameDrag::Press(const QMouseEvent& event, const WindowLayout& layout) {
  const QPoint p = event.position().toPoint();
  if (GripRect(m_window).contains(p)) {
    m_drag = Drag::Size;
  } else if (layout.mapSplit.contains(p)) {
    m_drag = Drag::MapSplit;
  } else if (layout.listSplit.contains(p)) {
    m_drag = Drag::ListSplit;
  } else if (layout.columnSplit.contains(p)) {
    m_drag = Drag::ColumnSplit;
  } else if (!m_hooks.fixedFrame()) {
    // Only what reaches the window itself gets here: the title band, its instruments and the
    // uncovered background (the picture, the lists and the buttons take their own presses). The
    // move waits until the pointer has travelled the platform's drag distance, so that a click
    // or the first click of a double-click stays a click.
    m_bMovePending = true;
    m_pressGlobal = event.globalPosition().toPoint();
  }
}

void CWindowFrameDrag::Move(const QMouseEvent& event, const WindowLayout& layout) {
  const QPoint p = event.position().toPoint();
  const QSize client = m_hooks.clientSize();
  const PaneScale scale = PaneScaleFor(client.width(), client.height());
  switch (m_drag) {
    case Drag::Size:
      if (!m_hooks.fixedFrame()) {
        m_window.setCursor(Qt::SizeFDiagCursor);
        m_window.resize(std::max(p.x(), kMinWindowWidth), std::max(p.y(), kMinWindowHeight));
      }
      return;
    case Drag::MapSplit:
      m_window.setCursor(Qt::SizeVerCursor);
      m_panes.mapHeight = (p.y() - kTitleBandHeight) / scale.y;
      m_hooks.relayout();
      return;
    case Drag::ListSplit:
      m_window.setCursor(Qt::SizeVerCursor);
      m_panes.groupListHeight = (client.height() - p.y() - kListBottomMargin) / scale.y;
      m_hooks.relayout();
      return;
    case Drag::ColumnSplit:
      m_window.setCursor(Qt::SizeHorCursor);
      m_panes.mapWidth = (client.width() - p.x() - kColumnRightMargin) / scale.x;
      m_hooks.relayout();
      return;
    case Drag::None:
      break;
  }
  if (m_bMoving && (event.buttons() & Qt::LeftButton)) {
    m_window.move(event.globalPosition().toPoint() - m_moveOffset);
  } else if (m_bMovePending && (event.buttons() & Qt::LeftButton)) {
    const QPoint global = event.globalPosition().toPoint();
    if ((global - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance()) {
      m_bMovePending = false;
      // The window manager moves the window as if its title bar had been dragged; without one
      // the window follows the mouse itself, from where the press was.
      if (!m_window.windowHandle() || !m_window.windowHandle()->startSystemMove()) {
        m_moveOffset = m_pressGlobal - m_window.pos();
        m_bMoving = true;
        m_window.move(global - m_moveOffset);
      }
    }
  } else if (GripRect(m_window).contains(p)) {
    m_window.setCursor(Qt::SizeFDiagCursor);
  } else if (layout.mapSplit.contains(p) || layout.listSplit.contains(p)) {
    m_window.setCursor(Qt::SizeVerCursor);
  } else if (layout.columnSplit.contains(p)) {
    m_window.setCursor(Qt::SizeHorCursor);
  } else {
    m_window.setCursor(Qt::ArrowCursor);
  }
}

void CWindowFrameDrag::Release(const QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  m_bMoving = false;
  m_bMovePending = false;
  const Drag drag = std::exchange(m_drag, Drag::None);
  if (drag == Drag::None) return;
  if (drag == Drag::Size) {
    if (!m_hooks.fixedFrame())
      m_window.resize(std::max(p.x(), kMinWindowWidth), std::max(p.y(), kMinWindowHeight));
  } else {
    m_hooks.relayout();
    TraceSettingsWrite(CAppSetting::GetInstance().SavePaneSizes(m_panes));
  }
  m_window.setCursor(Qt::ArrowCursor);
  m_hooks.ended();
}
