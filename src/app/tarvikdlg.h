// CTarvikDlg: the program's only window. It owns the playback engine, the recording library, the
// map view and every control, and is where they meet: button clicks, list double-clicks and
// slider moves arrive as commands and events, engine events arrive posted from the engine's
// threads, periodic work runs on its timers.
#pragma once

#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "library/libraryviews.h"
#include "maptrip.h"
#include "library/videomountmgr.h"
#include "seekflight.h"
#include "vlceventadapter.h"
#include "vlcwrap.h"
#include "windowlayout.h"

class CAppSetting;
class CCopyWorker;
class QPushButton;
class CBaseHtmlMap;
class CTrackExportCommands;
class CGdipButton;
class CGSensorCtrl;
class CIncidentCommands;
class CKetraToolTipCtrl;
class CMySliderControl;
class CPngCompassStatic;
class CPngStatic;
class CSpeedLabelStatic;
class CStatusBoardStatic;
class CTarvikFileListCtrl;
class CTarvikGroupListCtrl;
class CVideoSlider;
class CVideoStatic;
class CVideoStaticBg;

// A recording has been handed to the engine and no playback time has come for it yet. Written by
// the engine's threads too.
extern std::atomic<int> g_bOpening;

// The window's saved placement fitted into the available area of the screen it lies on.
QRect SavedWindowRect(CAppSetting& settings);

// Control ids of the window.
enum TarvikControlId : int {
  IDC_MAXIMIZE = 4,
  IDC_OPEN = 1001,
  IDC_VIDEO = 1002,
  IDC_GSENSOR = 1003,
  IDC_MAP = 1004,
  IDC_SAVE = 1005,
  IDC_SNAP = 1006,
  IDC_VIDEO_BG = 1007,
  IDC_SEEK = 1008,
  IDC_GPS = 1010,
  IDC_DEL = 1013,
  IDC_CONF = 1014,
  IDC_PLAY = 1015,
  IDC_STOP = 1016,
  IDC_FAST = 1017,
  IDC_SLOW = 1018,
  IDC_VOLUME = 1019,
  IDC_LOOP = 1021,
  IDC_FLIP = 1022,
  IDC_KML = 1023,
  IDC_MAP_SWITCH = 1024,
  IDC_GSR_SWITCH = 1025,
  IDC_LOCK = 1026,
  IDC_FILE_LIST = 1027,
  IDC_GROUP_LIST = 1028,
  IDC_MINIMIZE = 1044,
  IDC_CLOSE = 1045,
  IDC_MUTE = 1046,
  IDC_LOGO = 1050,
  IDC_SMALL = 1052,
  IDC_COMPASS = 1055,
  IDC_SPEED = 1056,
  IDC_MEDIUM = 1059,
  IDC_LARGE = 1060,
  IDC_STATUS_BOARD = 1061,
  IDC_BANNER = 1064,
  IDC_ABOUT = 57670,
};

class CTarvikDlg : public QWidget, public IMainWnd, public tarvik::IPlayerEventSink {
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
  MsgBoxResult MessageBox(const std::string& text, const std::string& caption,
                          MsgBoxButtons buttons, MsgBoxIcon icon) override;
  void ShowProgress(int percent, bool show) override;

  // ---- engine events, on the engine's threads ----
  void PostPlayerMessage(uint32_t uMsg, uint64_t wParam) override;

  // ---- commands ----
  void OnOpen();
  void OnPlayPause();
  void OnStop();
  void OnFaster();
  void OnSlower();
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
  void OnWindowSize(WindowSizeKind kind);
  void ToggleMaximize();
  void ToggleFullWindow();

  // ---- playback ----
  void StartRecording(int index, bool showVideo = true);
  void ShowRateLabel();
  void SeekBy(int64_t deltaMs);
  // The same to a time in the playing recording (held inside it).
  void SeekTo(int64_t ms);

  // ---- layout ----
  void RelayoutControls(int width, int height);
  void FitVideo();

  // ---- read access for tests and benchmarks ----
  QWidget* GetControl(int id) const { return m_controls.value(id, nullptr); }
  CVideoMountMgr& GetLibrary() { return m_videoMountMgr; }
  tarvik::CVlcWrap& GetPlayer() { return *m_vlcPlayer; }
  CBaseHtmlMap* GetHtmlMap() const { return m_pHtmlMap.get(); }
  CIncidentCommands* GetIncidentCommands() const { return m_pIncidents.get(); }
  const WindowLayout& GetLayout() const { return m_layout; }
  int GetPlayRateIdx() const { return m_iPlayRateIdx; }
  int64_t GetSeekTarget() const { return m_llSeekTarget.load(); }
  // The seek handed to the engine that has not landed yet; 0 when none.
  int64_t GetSeekInFlight() const { return m_seekFlight.Target(); }
  bool IsFullWindow() const { return m_bFullWindow; }
  bool IsMaximized() const { return m_bMaximized; }
  bool IsMapEnabled() const { return m_bMapEnable; }
  bool IsGsensorEnabled() const { return m_bGsensorEnable; }
  bool IsAutoPlayNext() const { return m_bAutoPlayNext; }
  bool IsBackgroundShown() const;
  const QString& GetTitle() const { return m_strTitle; }
  const std::string& GetCurrentFile() const { return m_strCurFile; }
  int GetOpenCountdown() const { return m_nOpenCountdown; }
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

  // Construction and initialisation (tarvikdlg.cpp).
  void CreateControls();
  void LoadButtonImages();
  void ShowAutoPlayNextState();
  void BuildToolTips();
  void ApplyMapSwitch(bool enable);
  void StartMapPageTimer();
  void OnMapPageTimer();
  void SaveWindowRectNow();
  void TraceSettingsWrite(bool ok);
  void ShowGroupMenu(const QPoint& pos);
  void ShowKmlMenu(const QPoint& pos);

  // Messages and timers (tarvikdlg_messages.cpp).
  bool HandleTarvikEvent(int type, intptr_t wParam, intptr_t lParam);
  bool HandleHotKey(QKeyEvent* event);
  void OnPlayerError(intptr_t wParam);
  void OnLanguageChanged();
  void OnPlayerState(int state);
  void OnPlayerTime(int64_t ms);
  void OnPlayerEnd();
  void OnGroupDblClk(int group);
  void OnFileDblClk(int index);
  void OnMapKindChanged();
  void OnVolumeSlider();
  void OnSeekSlider(bool fromDrag);
  void OnSeekTimer();
  void SeekNow(int64_t target);
  void OnOpenCountdownTimer();
  void OnRateLabelTimer();
  void OnOpeningTimer();

  // Playback (tarvikdlg_playback.cpp).
  void ShowVideo();
  void ShowBackground();
  void PlayStartStep();
  void ShowFirstPicture();
  void SyncInstruments(int64_t ms);
  void OpenInEngine(const std::string& path);
  void OpenFolderOrDisk(int mode, const std::string& path);
  void OpenSingleFile(const std::string& path);
  void SetGpsLamp(bool active);
  void StartOpeningGuard();

  // Layout and full window (tarvikdlg_layout.cpp, tarvikdlg_fullwindow.cpp).
  void ApplyShape();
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
  int m_nRateLabelRepeat = 10;
  int m_nSavedTop = 0;
  int m_nSavedLeft = 0;
  int m_nSavedWidth = 0;
  int m_nSavedHeight = 0;
  int m_iPlayRateIdx = 7;
  bool m_bAutoPlayNext = true;
  bool m_bMapEnable = true;
  bool m_bGsensorEnable = true;
  int m_iMapKind = 0;
  int m_iOpenMode = 0;
  std::string m_strCurFile;
  std::string m_strSource;
  int m_iPendingFile = -1;
  int m_nOpenCountdown = 0;
  // A recording shown paused at its first picture. libvlc ignores a pause while the media is
  // still opening, so its first "playing" gives the pause (PausePending); then, until playback
  // goes on, the slider stays at the start whatever time the engine reports (Shown).
  enum class FirstPicture { None, PausePending, Shown };
  FirstPicture m_firstPicture = FirstPicture::None;

  // Layout.
  WindowLayout m_layout;
  int m_nMapWidth = kDefaultMapWidth;
  int m_nMapHeight = kDefaultMapHeight;
  int m_nGroupListHeight = kDefaultGroupListHeight;
  int m_nChartHeight = 100;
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

  // ---- owned objects ----
  CVideoMountMgr m_videoMountMgr;
  std::unique_ptr<CBaseHtmlMap> m_pHtmlMap;
  // The whole trip on the map and a click on it (tarvikdlg_trip.cpp).
  std::unique_ptr<CMapTrip> m_pMapTrip;
  void SetUpMapTrip();
  void PlayTripPoint(int file, long long ms);
  std::unique_ptr<CTrackExportCommands> m_pTrackExport;
  std::unique_ptr<CIncidentCommands> m_pIncidents;
  // A seek waiting for timer 103 while the slider's thumb is dragged; read by the engine's
  // threads, which report no time while it is set.
  std::atomic<int64_t> m_llSeekTarget{0};
  CSeekFlight m_seekFlight;
  // Bumped by every open of a recording in the engine; engine events carry the value of their
  // time, so that an end or time of an earlier recording is recognised and dropped.
  std::atomic<uint32_t> m_uMediaSerial{0};
  tarvik::CVlcEventAdapter m_eventAdapter;
  std::unique_ptr<tarvik::CVlcWrap> m_vlcPlayer;  // after the adapter: destroyed before it

  // ---- controls (children of this window) ----
  QHash<int, QWidget*> m_controls;
  CGdipButton* m_btnOpen = nullptr;
  CGdipButton* m_btnSave = nullptr;
  CGdipButton* m_btnSnap = nullptr;
  CGdipButton* m_btnDel = nullptr;
  CGdipButton* m_btnConf = nullptr;
  CGdipButton* m_btnPlay = nullptr;
  CGdipButton* m_btnStop = nullptr;
  CGdipButton* m_btnFast = nullptr;
  CGdipButton* m_btnSlow = nullptr;
  CGdipButton* m_btnLoop = nullptr;
  CGdipButton* m_btnFlip = nullptr;
  CGdipButton* m_btnKml = nullptr;
  CGdipButton* m_btnMapSwitch = nullptr;
  CGdipButton* m_btnGsrSwitch = nullptr;
  CGdipButton* m_btnLock = nullptr;
  CGdipButton* m_btnMinimize = nullptr;
  CGdipButton* m_btnClose = nullptr;
  CGdipButton* m_btnMaximize = nullptr;
  CGdipButton* m_btnAbout = nullptr;
  CGdipButton* m_btnMute = nullptr;
  CGdipButton* m_btnSmall = nullptr;
  CGdipButton* m_btnMedium = nullptr;
  CGdipButton* m_btnLarge = nullptr;
  CVideoStatic* m_videoStatic = nullptr;
  CVideoStaticBg* m_videoStaticBg = nullptr;
  CGSensorCtrl* m_gsensorCtrl = nullptr;
  QWidget* m_mapHost = nullptr;
  CVideoSlider* m_seekSlider = nullptr;
  CMySliderControl* m_volumeSlider = nullptr;
  CPngStatic* m_gpsStatic = nullptr;
  CPngStatic* m_logo = nullptr;
  CPngStatic* m_banner = nullptr;
  CPngCompassStatic* m_compass = nullptr;
  CSpeedLabelStatic* m_speedLabel = nullptr;
  CStatusBoardStatic* m_statusBoard = nullptr;
  CCopyWorker* m_copyWorker = nullptr;     // made by the first copy
  QPushButton* m_btnCancelCopy = nullptr;  // over the board's right end while copying
  CTarvikGroupListCtrl* m_groupList = nullptr;
  CTarvikFileListCtrl* m_fileList = nullptr;
  CKetraToolTipCtrl* m_toolTip = nullptr;

  // ---- timers ----
  QTimer m_timerFullWindowKey;  // 100
  QTimer m_timerRateLabel;      // 102
  QTimer m_timerSeek;           // 103
  QTimer m_timerOpenCountdown;  // 105
  QTimer m_timerOpening;        // 106
  QTimer m_timerMapPage;        // 107

  bool m_bSaveFailTraced = false;
  QPixmap m_titleCache;
  QString m_titleCacheText;
  int m_titleCacheSize = 0;
};
