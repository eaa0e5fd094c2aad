// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: the program's only window. It owns the recording library, the playback session
// (the engine and everything about playing), the map view and every control, and is where they
// meet: button clicks, list double-clicks and slider moves arrive as commands and events, engine
// events arrive posted from the engine's threads and go on to the session.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "app/fullwindowmode.h"
#include "app/maptrip.h"
#include "app/playbacksession.h"
#include "app/tarvikcontrols.h"
#include "app/windowcommands.h"
#include "app/windowfollowers.h"
#include "app/windowframedrag.h"
#include "app/windowlayout.h"
#include "app/windowmap.h"
#include "app/windowplaybackviews.h"
#include "app/windowtitle.h"
#include "core/library/libraryviews.h"
#include "core/library/videomountmgr.h"
#include "player/vlcwrap.h"

class CAppSetting;
class CBaseHtmlMap;
class CTrackExportCommands;
class CIncidentCommands;
class CCommands;
class CWindowPlacement;
class CPlaybackReadouts;

// The window's saved placement fitted into the available area of the screen it lies on.
QRect SavedWindowRect(CAppSetting& settings);

class CTarvikDlg : public QWidget, public IMainWnd {
  Q_OBJECT

 public:
  // engineLibrary: the playback engine's shared library (the system's libvlc by default);
  // dialogs: where the commands' dialogs are answered (null: the real dialogs), to outlive it.
  explicit CTarvikDlg(const char* engineLibrary = tarvik::CVlcWrap::kDefaultLibrary,
                      QWidget* parent = nullptr, IWindowDialogs* dialogs = nullptr);
  ~CTarvikDlg() override;

  // Creates the controls and wires everything together; call once, before showing the window.
  void OnInitDialog();

  // Opens a card, folder or recording given by path as the open dialog's folder or file choice
  // would (command line).
  void OpenPath(const QString& path) { m_commands.OpenPath(path); }

  // Saves the window's placement now (also when the program must end without closing).
  void SavePlacement();

  // ---- IMainWnd ----
  MsgBoxResult MessageBox(const std::string& text, const std::string& caption,
                          MsgBoxButtons buttons, MsgBoxIcon icon) override;
  void ShowProgress(int percent, bool show) override;

  // The playback session: playing, pausing, stopping, rates, seeks and what the engine is doing
  // (playbacksession.h); engine events from the engine's threads go to it.
  CPlaybackSession& Session() { return m_session; }

  // ---- the window's own commands (the others: windowcommands.h) ----
  void OnMapSwitch();
  void OnGsensorSwitch();
  void OnWindowSize(WindowSizeKind kind);
  void ToggleMaximize();
  void ToggleFullWindow();

  // ---- read access for tests and benchmarks ----
  QWidget* GetControl(int id) const { return m_ui.byId.value(id, nullptr); }
  CVideoMountMgr& GetLibrary() { return m_videoMountMgr; }
  CBaseHtmlMap* GetHtmlMap() const { return m_map.View(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class CTarvikDlgTestAccess;

  // Initialisation, the map pane's and the chart's switches, boxes and saving (tarvikdlg.cpp).
  void ApplyMapSwitch(bool enable);

  // Messages and timers (tarvikdlg_messages.cpp).
  bool HandleTarvikEvent(int type, intptr_t wParam);
  void OnLanguageChanged();

  // Layout, the window's frame and full-window mode (tarvikdlg_layout.cpp).
  void RelayoutControls(int width, int height);
  void ApplyShape();
  // The first placement, from the saved settings.
  void PlaceInitially(const QRect& rect);
  void SetFullWindowControls(bool show);
  // Puts the window at rect and sees that it gets there (windowplacement.h).
  void Place(const QRect& rect);

  // ---- state ----
  CWindowTitle m_title;
  int m_nClientWidth = 0;
  int m_nClientHeight = 0;
  bool m_bMaximized = false;
  QRect m_rcSaved;  // the normal rectangle kept while maximised or in full-window mode
  bool m_bGsensorEnable = true;

  // Layout.
  WindowLayout m_layout;
  // The grip, the pane gaps and moving by the background, with the pane sizes.
  CWindowFrameDrag m_frameDrag{*this, FrameDragHooks()};
  CWindowFrameDrag::Hooks FrameDragHooks();
  CWindowPlacement* m_pPlacement = nullptr;  // the size buttons' and maximise's placements
  QSize m_lastSize;
  CFullWindowMode m_fullWindow{*this};  // the picture alone over the monitor

  // ---- controls (children of this window) ----
  TarvikControls m_ui;

  // ---- owned objects ----
  CVideoMountMgr m_videoMountMgr;
  CWindowPlaybackViews m_views{*this, m_ui, m_fullWindow};
  CPlaybackSession m_session;  // after the library and the views it uses
  CWindowMap m_map;            // the map pane's view, switch and kind
  CWindowCommands m_commands;  // the commands on the recordings and the boxes
  // The whole trip on the map and a click on it (tarvikdlg_trip.cpp).
  void SetUpMapTrip();
  std::unique_ptr<CTrackExportCommands> m_pTrackExport;
  std::unique_ptr<CIncidentCommands> m_pIncidents;
  std::unique_ptr<CCommands> m_pCommands;
  std::unique_ptr<WindowFollowers> m_pFollowers;  // the views that follow playback
  // The time read-outs, the trip timeline and the help button (children of the window).
  CPlaybackReadouts* m_pReadouts = nullptr;
};
