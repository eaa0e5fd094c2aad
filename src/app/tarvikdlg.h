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

#include "app/copycommand.h"
#include "app/fullwindowmode.h"
#include "app/maptrip.h"
#include "app/playbacksession.h"
#include "app/tarvikcontrols.h"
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
class CCopyWorker;
class CBaseHtmlMap;
class CTrackExportCommands;
class CIncidentCommands;
class CCommands;
class CWindowPlacement;
class CPlaybackReadouts;
class CHelpDialog;

// The window's saved placement fitted into the available area of the screen it lies on.
QRect SavedWindowRect(CAppSetting& settings);

class CTarvikDlg : public QWidget, public IMainWnd {
  Q_OBJECT

 public:
  // engineLibrary: the playback engine's shared library (the system's libvlc by default).
  explicit CTarvikDlg(const char* engineLibrary = tarvik::CVlcWrap::kDefaultLibrary,
                      QWidget* parent = nullptr);
  ~CTarvikDlg() override;

  // Creates the controls and wires everything together; call once, before showing the window.
  void OnInitDialog();

  // Opens a card, folder or recording given by path as the open dialog's folder or file choice
  // would (command line).
  void OpenPath(const QString& path);

  // Saves the window's placement now (also when the program must end without closing).
  void SavePlacement() { SaveWindowRectNow(); }

  // ---- IMainWnd ----
  // Moves box (a message box or dialog about to open) to the middle of the window.
  void CentreOnWindow(QWidget& box) const;
  MsgBoxResult MessageBox(const std::string& text, const std::string& caption,
                          MsgBoxButtons buttons, MsgBoxIcon icon) override;
  void ShowProgress(int percent, bool show) override;

  // ---- engine events, on the engine's threads ----
  void PostPlayerMessage(uint32_t uMsg, uint64_t wParam) {
    m_session.PostPlayerMessage(uMsg, wParam);
  }

  // ---- commands ----
  void OnOpen();
  void OnPlayPause();
  void OnStop();
  void OnFaster() { m_session.Faster(); }
  void OnSlower() { m_session.Slower(); }
  void OnSnapshot();
  void OnSaveAs();
  // A copy started by OnSaveAs runs on its own thread until it ends or is cancelled.
  bool IsCopyRunning() const;
  void OnCancelCopy();
  void OnDelete();
  void OnUnlock();
  void OnSaveKml();
  void OnConfig();
  void OnMapSwitch();
  void OnGsensorSwitch();
  void OnAutoPlayNext();
  void OnMute();
  void OnMinimize();
  void OnClose();
  void OnAbout();
  // The help box: the keys and the right-click menus (F1, the "?" in the title band).
  void OnHelp();
  void OnWindowSize(WindowSizeKind kind);
  void ToggleMaximize();
  // Puts the window at rect and sees that it gets there (windowplacement.h).
  void Place(const QRect& rect);
  void ToggleFullWindow();
  // The mute button's picture flips and the sound follows it.
  void ToggleMute();
  // The map page of the chosen kind is loaded again.
  void ReloadMapPage() { m_map.ReloadPage(); }

  // ---- playback ----
  // Recording index of the library, from its start.
  void StartRecording(int index);
  // A seek by deltaMs from the seek still on its way, or else from the playing time.
  void SeekBy(int64_t deltaMs) { m_session.SeekBy(deltaMs); }
  // A recording has been handed to the engine and no playback time has come for it yet.
  bool IsOpening() const { return m_session.IsOpening(); }

  // ---- layout ----
  void RelayoutControls(int width, int height);
  void FitVideo();

  // ---- read access for tests and benchmarks ----
  QWidget* GetControl(int id) const { return m_ui.byId.value(id, nullptr); }
  CVideoMountMgr& GetLibrary() { return m_videoMountMgr; }
  // How long the recording playing is, as the engine knows it (0 before it knows).
  int64_t GetMediaLength() const { return m_session.GetLength(); }
  CBaseHtmlMap* GetHtmlMap() const { return m_map.View(); }
  CIncidentCommands* GetIncidentCommands() const { return m_pIncidents.get(); }
  CTrackExportCommands* GetTrackExport() const { return m_pTrackExport.get(); }
  // The window's commands (commands.h); made by OnInitDialog.
  CCommands* GetCommands() const { return m_pCommands.get(); }
  bool HasRecordings() const { return m_videoMountMgr.GetFileCount() != 0; }
  CPlaybackReadouts* GetReadouts() const { return m_pReadouts; }
  CHelpDialog* GetHelpDialog() const { return m_pHelpDialog; }
  const WindowLayout& GetLayout() const { return m_layout; }
  int GetPlayRateIdx() const { return m_session.GetPlayRateIdx(); }
  int64_t GetSeekTarget() const { return m_session.GetSeekTarget(); }
  // The seek handed to the engine that has not landed yet; 0 when none.
  int64_t GetSeekInFlight() const { return m_session.GetSeekInFlight(); }
  bool IsFullWindow() const { return m_fullWindow.IsOn(); }
  bool IsMaximized() const { return m_bMaximized; }
  bool IsMapEnabled() const { return m_map.IsEnabled(); }
  bool IsGsensorEnabled() const { return m_bGsensorEnable; }
  bool IsAutoPlayNext() const { return m_session.IsAutoPlayNext(); }
  bool IsBackgroundShown() const;
  const QString& GetTitle() const { return m_title.Text(); }
  const std::string& GetCurrentFile() const { return m_session.GetCurrentFile(); }
  int GetOpenCountdown() const { return m_session.GetOpenCountdown(); }

 protected:
  // The dialogs, overridable so that tests can answer them.
  // Open dialog: false on Cancel; mode 0 disk, 1 folder, 2 file.
  virtual bool RunOpenDialog(int& mode, std::string& path);
  // Folder for "Save as"; false when none was chosen.
  virtual bool AskCopyFolder(std::string& folder);
  // Snapshot file; empty when cancelled. The suffix is already added and an existing file has
  // been confirmed.
  virtual QString AskSnapshotPath();
  // The configuration dialog; true on OK with the map kind chosen there.
  virtual bool RunConfigDialog(int& mapKind);
  virtual void RunAboutBox();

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
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class CTarvikDlgTestAccess;

  // The controls (tarvikdlg_controls.cpp).
  void ShowAutoPlayNextState();
  void BuildToolTips();

  // Initialisation, the map's set-up, menus, boxes and saving (tarvikdlg.cpp).
  void ApplyMapSwitch(bool enable);
  void SaveWindowRectNow();
  void ShowGroupMenu(const QPoint& pos);
  void ShowKmlMenu(const QPoint& pos);

  // Messages and timers (tarvikdlg_messages.cpp).
  bool HandleTarvikEvent(int type, intptr_t wParam);
  void ApplyTitle();
  void OnLanguageChanged();
  void OnMapKindChanged();
  void OnVolumeSlider();

  // Opening and starting recordings (tarvikdlg_playback.cpp).
  void OnGroupDblClk(int group);
  void OnFileDblClk(int index);
  void OpenFolderOrDisk(int mode, const std::string& path);
  void OpenSingleFile(const std::string& path);

  // Layout, the window's frame and full-window mode (tarvikdlg_layout.cpp).
  void ApplyShape();
  // The first placement, from the saved settings.
  void PlaceInitially(const QRect& rect);
  void SetFullWindowControls(bool show);
  QRect MonitorRect() const;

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
  CWindowPlaybackViews m_views{*this, m_ui};
  // Copying the ticked trips beside the window, with its progress on the board.
  CCopyCommand m_copy{*this, *this, m_videoMountMgr, m_ui, [this] { m_views.ShowBackground(); }};
  CPlaybackSession m_session;  // after the library and the views it uses
  CWindowMap m_map;            // the map pane's view, switch and kind
  // The whole trip on the map and a click on it (tarvikdlg_trip.cpp).
  void SetUpMapTrip();
  void PlayTripPoint(int file, long long ms);
  std::unique_ptr<CTrackExportCommands> m_pTrackExport;
  std::unique_ptr<CIncidentCommands> m_pIncidents;
  std::unique_ptr<CCommands> m_pCommands;
  std::unique_ptr<WindowFollowers> m_pFollowers;  // the views that follow playback
  // The time read-outs, the trip timeline and the help button (children of the window), and
  // the help box once opened.
  CPlaybackReadouts* m_pReadouts = nullptr;
  CHelpDialog* m_pHelpDialog = nullptr;
  void CreateReadouts();
};
