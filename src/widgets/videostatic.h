// SPDX-License-Identifier: GPL-3.0-or-later
// The video host: the native child window the playback engine draws into (CVideoStatic), and the
// background of the same place shown while nothing has been started (CVideoStaticBg). A
// double-click on either asks the main window to toggle full-window mode. Both keep their
// presses, so that a click or a drag on the picture never moves the window.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "core/library/libraryviews.h"

class CChannelView;

class CVideoStatic : public QWidget, public IScanCountDisplay {
  Q_OBJECT

 public:
  explicit CVideoStatic(QWidget* parent = nullptr);

  // The X11 window the engine draws the front picture into; creates it when needed.
  quintptr GetNativeWindow();
  // The pictures of the moment's channels, which fill this host (channelview.h).
  CChannelView* Channels() const { return m_pChannels; }

  // While set, the running scan count is painted over the dark area.
  void SetShowCount(bool show);
  // Paints at once, as the scan runs on the user-interface thread with no event loop to deliver
  // a deferred update; but at most once per kCountPaintMs, as one paint of the glowing count
  // costs far more than examining an entry (painting every one of 5,000 took a minute).
  void SetCount(int count) override;
  static constexpr int kCountPaintMs = 40;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CChannelView* m_pChannels = nullptr;
  bool m_bShowCount = false;
  int m_nCount = 0;
  QElapsedTimer m_countPainted;  // since the count was last painted
};

class CVideoStaticBg : public QWidget {
  Q_OBJECT

 public:
  explicit CVideoStaticBg(QWidget* parent = nullptr);

  bool IsShown() const { return m_bShown; }
  void SetShown(bool shown) { m_bShown = shown; }
  // The sunken edge the area shows outside full-window mode.
  void SetEdge(bool edge);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool m_bShown = true;
  bool m_bEdge = true;
};

// Sends the main window the full-window toggle and returns when it has been handled.
void SendToggleFullWindow(QWidget* from);
