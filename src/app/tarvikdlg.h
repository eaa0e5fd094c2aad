// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: the program's only window. It owns the recording library, the playback session
// (the engine and everything about playing), the map view and every control, and is where they
// meet: button clicks, list double-clicks and slider moves arrive as commands and events, engine
// events arrive posted from the engine's threads and go on to the session.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "app/maptrip.h"
#include "app/playbacksession.h"
#include "app/tarvikcontrols.h"
#include "app/windowfollowers.h"
#include "app/windowlayout.h"
#include "app/windowplaybackviews.h"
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
  void ReloadMapPage();

  // ---- playback ----
  // Recording index of the library, from its start.
  void StartRecording(int index);
  // A seek by deltaMs from the seek still on its way, or else from the playing time.
  void SeekBy(int64_t deltaMs) { m_session.SeekBy(deltaMs); }
  // A seek to a time in the playing recording (held inside it).
  void SeekTo(int64_t ms) { m_session.SeekTo(ms); }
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
  CBaseHtmlMap* GetHtmlMap() const { return m_pHtmlMap.get(); }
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
  bool IsFullWindow() const { return m_bFullWindow; }
  bool IsMaximized() const { return m_bMaximized; }
  bool IsMapEnabled() const { return m_bMapEnable; }
  bool IsGsensorEnabled() const { return m_bGsensorEnable; }
  bool IsAutoPlayNext() const { return m_session.IsAutoPlayNext(); }
  bool IsBackgroundShown() const;
  const QString& GetTitle() const { return m_strTitle; }
  const std::string& GetCurrentFile() const { return m_session.GetCurrentFile(); }
  int GetOpenCountdown() const { return m_session.GetOpenCountdown(); }
  // The normal-mode rectangle the window would save now (not the monitor's while maximised or
  // in full-window mode).
  QRect GetNormalRect() const;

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
  void changeEvent(QEvent* event) override;

 private:
  friend class CTarvikDlgTestAccess;

  // The controls (tarvikdlg_controls.cpp).
  void CreateControls();
  void LoadButtonImages();
  void ShowAutoPlayNextState();
  void BuildToolTips();

  // Initialisation, the map's set-up, menus, boxes and saving (tarvikdlg.cpp).
  void ApplyMapSwitch(bool enable);
  void StartMapPageTimer();
  void OnMapPageTimer();
  void SaveWindowRectNow();
  void TraceSettingsWrite(bool ok);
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
  void DrawTitleText(QPainter& painter, const QString& text, int x, int y, int size);
  void RestartMapView();
  void PlaceControl(int id, const QRect& rect);

  // ---- state ----
  QString m_strTitle;
  int m_nTitleFontSize = 24;
  int m_nClientWidth = 0;
  int m_nClientHeight = 0;
  bool m_bMaximized = false;
  bool m_bFullWindow = false;
  bool m_bMinimized = false;
  QRect m_rcSaved;  // the normal rectangle kept while maximised or in full-window mode
  bool m_bMapEnable = true;
  bool m_bGsensorEnable = true;
  int m_iMapKind = 0;

  // Layout.
  WindowLayout m_layout;
  // The pane sizes as the smallest window has them (the layout scales them), kept in the
  // settings at the end of a drag.
  double m_nMapWidth = kDefaultMapWidth;
  double m_nMapHeight = kDefaultMapHeight;
  double m_nGroupListHeight = kDefaultGroupListHeight;
  CWindowPlacement* m_pPlacement = nullptr;  // the size buttons' and maximise's placements
  bool m_bSizing = false;
  bool m_bMapSplitDrag = false;
  bool m_bListSplitDrag = false;
  bool m_bColumnSplitDrag = false;
  QSize m_lastSize;
  bool m_bMovePending = false;  // pressed where a drag moves the window; not yet moved far
  QPoint m_pressGlobal;
  bool m_bMoving = false;  // following the mouse where no window manager moves the window
  QPoint m_moveOffset;
  QRect m_rcNormal;  // the window's rectangle in normal mode, kept for saving
  // What full-window mode gives back when it is left.
  QRect m_rcBeforeFullWindow;
  bool m_bMaximizedBeforeFullWindow = false;

  // ---- controls (children of this window) ----
  TarvikControls m_ui;
  CCopyWorker* m_copyWorker = nullptr;  // made by the first copy

  // ---- owned objects ----
  CVideoMountMgr m_videoMountMgr;
  CWindowPlaybackViews m_views{*this, m_ui};
  CPlaybackSession m_session;  // after the library and the views it uses
  std::unique_ptr<CBaseHtmlMap> m_pHtmlMap;
  // The whole trip on the map and a click on it (tarvikdlg_trip.cpp).
  std::unique_ptr<CMapTrip> m_pMapTrip;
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

  // ---- timers ----
  QTimer m_timerFullWindowKey;  // brings the window to the front once it is full screen
  QTimer m_timerMapPage;        // loads the map page a moment after its kind is chosen

  bool m_bSaveFailTraced = false;
  QPixmap m_titleCache;
  QString m_titleCacheText;
  int m_titleCacheSize = 0;
};
