// SPDX-License-Identifier: GPL-3.0-or-later
// CWindowFrameDrag: what the left button does on the main window's own surface. The grip in the
// bottom-right corner sizes the window, the three gaps between the panes (map over chart and
// lists, group list over file list, map column beside the lists) move them, and a press on the
// title band or the uncovered background moves the window. It owns the pane sizes the gaps set,
// kept in the settings when a gap drag ends.
#pragma once

#include <QPoint>
#include <QSize>
#include <functional>

#include "app/windowlayout.h"
#include "core/settings/appsetting.h"

class QMouseEvent;
class QWidget;

class CWindowFrameDrag {
 public:
  struct Hooks {
    std::function<bool()> fixedFrame;   // maximised or full-window: no sizing, no moving
    std::function<QSize()> clientSize;  // the size the panes are laid out for
    std::function<void()> relayout;     // the pane sizes changed
    std::function<void()> ended;        // a size or gap drag ended
  };

  // window must outlive this object.
  CWindowFrameDrag(QWidget& window, Hooks hooks) : m_window(window), m_hooks(std::move(hooks)) {}

  // The pane sizes as the smallest window has them (the layout scales them).
  const PaneSizes& Panes() const { return m_panes; }
  void SetPanes(const PaneSizes& panes) { m_panes = panes; }

  // The window's mouse events, with its layout of the moment.
  void Press(const QMouseEvent& event, const WindowLayout& layout);
  void Move(const QMouseEvent& event, const WindowLayout& layout);
  void Release(const QMouseEvent& event);
  // A double-click: the press that began it moves nothing.
  void CancelMove() { m_bMovePending = false; }

 private:
  QWidget& m_window;
  Hooks m_hooks;
  PaneSizes m_panes;
  enum class Drag { None, Size, MapSplit, ListSplit, ColumnSplit };
  Drag m_drag = Drag::None;
  bool m_bMovePending = false;  // pressed where a drag moves the window; not yet moved far
  QPoint m_pressGlobal;
  bool m_bMoving = false;  // following the mouse where no window manager moves the window
  QPoint m_moveOffset;
};
