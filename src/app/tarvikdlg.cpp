// CTarvikDlg: construction, initialisation, tooltips and the map's set-up.
#include "tarvikdlg.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <climits>

#include "aboutdlg.h"
#include "appstrings.h"
#include "basehtmlmap.h"
#include "cefhtmlmap.h"
#include "gdipbutton.h"
#include "gsensorctrl.h"
#include "imageresource.h"
#include "incidentcommands.h"
#include "ketratooltipctrl.h"
#include "monitors.h"
#include "multimonitor.h"
#include "myslidercontrol.h"
#include "playbackrules.h"
#include "pngcompassstatic.h"
#include "pngstatic.h"
#include "settings/appsetting.h"
#include "settings/inifile.h"
#include "speedlabelstatic.h"
#include "statusboardstatic.h"
#include "tarvikfilelistctrl.h"
#include "tarvikgrouplistctrl.h"
#include "trace.h"
#include "trackexportcommands.h"
#include "videoslider.h"
#include "videostatic.h"
#include "windowstrings.h"

std::atomic<int> g_bOpening{0};

namespace {

// The controls the layout does not move sit where the window's template put them, in dialog
// units of its 8-point font: 6/4 pixels across and 13/8 pixels down per unit.
QRect FromDialogUnits(int x, int y, int cx, int cy) {
  return QRect(x * 6 / 4, y * 13 / 8, cx * 6 / 4, cy * 13 / 8);
}

WindowRect ToWindowRect(const QRect& r) {
  return WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

// The saved placement, brought inside the available area of the screen it lies on (the one
// holding most of it), wherever that screen is on the desktop.
QRect SavedWindowRect(CAppSetting& settings) {
  std::vector<QRect> screens;
  for (QScreen* s : QGuiApplication::screens()) screens.push_back(s->geometry());
  if (screens.empty()) screens.push_back(QRect(0, 0, 1920, 1080));
  // The first start has no placement yet: the smallest size, centred in the primary screen's
  // free area rather than in its corner under the desktop's panels.
  if (CIniFile(settings.GetIniPath()).ReadInt("WINPOS", "RIGHT", INT_MIN) == INT_MIN) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return WindowSizeRect(WindowSizeKind::Small,
                          primary ? primary->availableGeometry() : screens.front());
  }
  WindowRect raw;
  settings.ReadWindowRect(raw, WindowRect{-1000000, -1000000, 1000000, 1000000});
  const QRect wanted = Ltrb(raw.left, raw.top, raw.right, raw.bottom);
  const int index = std::max(0, PickMonitor(screens, wanted));
  const QList<QScreen*> all = QGuiApplication::screens();
  const QRect area = index < all.size() ? all[index]->availableGeometry() : screens[index];
  WindowRect fitted;
  settings.ReadWindowRect(fitted, ToWindowRect(area));
  return Ltrb(fitted.left, fitted.top, fitted.right, fitted.bottom);
}

CTarvikDlg::CTarvikDlg(const char* engineLibrary, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_eventAdapter(*this, m_llSeekTarget, g_bOpening),
      m_vlcPlayer(std::make_unique<tarvik::CVlcWrap>(engineLibrary)) {
  // The map page is drawn by the web engine into a Qt Quick item inside this window. With the
  // default, hardware-style scene graph the whole window would become one composited surface,
  // redrawn in full for every changed instrument (5-10 ms a clock tick where no GPU is at hand);
  // with the software scene graph the window stays a plain raster window that flushes only the
  // pixels that changed. Must come before the map's first Quick item is made.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  m_strTitle = Lang(windowtext::kTitle);
  m_iMapKind = CAppSetting::GetInstance().ReadMapKind();
  setWindowTitle(m_strTitle);
  setWindowIcon(AppIcon());
  setAccessibleName(m_strTitle);
  setObjectName(QStringLiteral("TarvikMainWindow"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(5, 5, 5));
  setPalette(pal);
  setAutoFillBackground(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  m_timerFullWindowKey.setInterval(800);
  m_timerRateLabel.setInterval(300);
  m_timerSeek.setInterval(500);
  m_timerOpenCountdown.setInterval(100);
  m_timerOpening.setInterval(100000);
  m_timerMapPage.setInterval(1000);
  connect(&m_timerFullWindowKey, &QTimer::timeout, this, [this] {
    // Brings the window back to the front after the window manager has placed it full screen;
    // no key press is synthesised.
    m_timerFullWindowKey.stop();
    raise();
    activateWindow();
  });
  connect(&m_timerRateLabel, &QTimer::timeout, this, &CTarvikDlg::OnRateLabelTimer);
  connect(&m_timerSeek, &QTimer::timeout, this, &CTarvikDlg::OnSeekTimer);
  connect(&m_timerOpenCountdown, &QTimer::timeout, this, &CTarvikDlg::OnOpenCountdownTimer);
  connect(&m_timerOpening, &QTimer::timeout, this, &CTarvikDlg::OnOpeningTimer);
  connect(&m_timerMapPage, &QTimer::timeout, this, &CTarvikDlg::OnMapPageTimer);
}

void CTarvikDlg::ShowGroupMenu(const QPoint& pos) {
  const QModelIndex index = m_groupList->indexAt(pos);
  if (!index.isValid()) return;
  const int row = index.row();
  QMenu menu(this);
  menu.addAction(CTrackExportCommands::TripMenuText(TrackFormat::Gpx), this,
                 [this, row] { m_pTrackExport->ExportTrip(row, TrackFormat::Gpx); });
  menu.addAction(CTrackExportCommands::TripMenuText(TrackFormat::Csv), this,
                 [this, row] { m_pTrackExport->ExportTrip(row, TrackFormat::Csv); });
  menu.addSeparator();
  menu.addAction(CIncidentCommands::ListMenuText(), this,
                 [this, row] { m_pIncidents->ShowList(row); });
  menu.exec(m_groupList->viewport()->mapToGlobal(pos));
}

void CTarvikDlg::ShowKmlMenu(const QPoint& pos) {
  QMenu menu(this);
  menu.setToolTipsVisible(true);
  menu.addAction(Lang(windowtext::kSaveKml), this, &CTarvikDlg::OnSaveKml);
  menu.addAction(CTrackExportCommands::RecordingMenuText(TrackFormat::Gpx), this,
                 [this] { m_pTrackExport->ExportCurrentRecording(TrackFormat::Gpx); });
  menu.addAction(CTrackExportCommands::RecordingMenuText(TrackFormat::Csv), this,
                 [this] { m_pTrackExport->ExportCurrentRecording(TrackFormat::Csv); });
  menu.addSeparator();
  menu.addAction(CIncidentCommands::ClipAtPositionMenuText(), this,
                 [this] { m_pIncidents->SaveClipAtPosition(); });
  menu.exec(m_btnKml->mapToGlobal(pos));
}

CTarvikDlg::~CTarvikDlg() {
  m_timerSeek.stop();
  m_timerOpenCountdown.stop();
  // A clip still being written is cancelled (and its files removed) before anything goes.
  m_pIncidents.reset();
  // The engine's threads post to this window: they must be gone before it is.
  m_vlcPlayer.reset();
  // The page must go before the web profile that main() destroys after the window.
  m_pMapTrip.reset();
  m_pHtmlMap.reset();
}

void CTarvikDlg::OnInitDialog() {
  CreateControls();

  CAppSetting& settings = CAppSetting::GetInstance();
  m_bMapEnable = settings.ReadMapEnable();
  m_bGsensorEnable = settings.ReadGsensorEnable();
  if (!m_bGsensorEnable) m_gsensorCtrl->hide();

  if (m_vlcPlayer->IsLoaded()) {
    m_vlcPlayer->AttachEvents(&tarvik::CVlcEventAdapter::OnVlcEvent, &m_eventAdapter);
    m_iPlayRateIdx = kDefaultPlayRateIdx;
    m_vlcPlayer->SetRate(1.0f);
  } else {
    MessageBox(LangStd(windowtext::kEngineMissing), LangStd(windowtext::kWarning), MsgBoxButtons::Ok, MsgBoxIcon::Warning);
  }

  m_seekSlider->setRange(0, 1000);
  m_volumeSlider->setRange(0, 100);
  m_volumeSlider->setValue(100);
  m_vlcPlayer->SetVolume(100);

  m_pHtmlMap = std::make_unique<CCefHtmlMap>();
  m_pHtmlMap->Create(m_mapHost);
  m_pHtmlMap->SetMapType(m_iMapKind);
  StartMapPageTimer();
  SetUpMapTrip();

  // The video host's window id is taken only now: hosting the page re-creates the native
  // windows of the top-level window, and an id taken before would be stale.
  m_vlcPlayer->SetHwnd(m_videoStatic->GetNativeWindow());

  LoadButtonImages();

  m_gpsStatic->LoadImage(150);
  m_gpsStatic->SetStateTextIds(windowtext::kGpsFix, windowtext::kNoGpsFix);
  m_gpsStatic->SetActive(false);
  m_logo->LoadImage(202);
  m_logo->SetActive(true);
  m_logo->setGeometry(8, 4, 40, 40);
  m_banner->setEnabled(false);

  m_compass->resize(32, 32);
  for (int id = 167; id <= 174; ++id) m_compass->AddImage(id);
  m_compass->SetImageIndex(0);

  ShowBackground();
  m_speedLabel->SetSpeed(0, true);

  setWindowTitle(m_strTitle);
  setGeometry(SavedWindowRect(settings));
  m_rcNormal = geometry();
  m_nClientWidth = width();
  m_nClientHeight = height();
  RelayoutControls(m_nClientWidth, m_nClientHeight);
  m_lastSize = size();
  ApplyShape();

  m_statusBoard->SetDoneBitmap(189);
  m_statusBoard->hide();

  m_toolTip->CreateTip(this, 0, true);
  BuildToolTips();

  m_groupList->InitList();
  m_fileList->InitList();

  m_videoMountMgr.Init(m_groupList, m_fileList, m_gsensorCtrl, m_pHtmlMap.get(), this, m_compass,
                       m_speedLabel);
  m_videoMountMgr.SetProgressWnd(m_videoStatic);

  // Track export: on a trip's context menu, and beside Save KML on its button's menu.
  m_pTrackExport = std::make_unique<CTrackExportCommands>(this, m_videoMountMgr, this);
  m_groupList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_groupList, &QWidget::customContextMenuRequested, this, &CTarvikDlg::ShowGroupMenu);
  m_btnKml->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_btnKml, &QWidget::customContextMenuRequested, this, &CTarvikDlg::ShowKmlMenu);
  // Incidents: marks, N / P, the list (trip menu, I) and clips (KML button's menu, C).
  m_pIncidents = std::make_unique<CIncidentCommands>(*this);

  m_videoStatic->hide();
  m_timerSeek.start();
  m_timerOpenCountdown.start();
  qApp->installEventFilter(this);
}

void CTarvikDlg::CreateControls() {
  auto button = [this](int id, const char* caption) {
    auto* b = new CGdipButton(this);
    b->setObjectName(QString::number(id));
    b->setText(QString::fromLatin1(caption));
    b->setFocusPolicy(Qt::NoFocus);
    m_controls.insert(id, b);
    return b;
  };
  auto add = [this](int id, QWidget* w) {
    w->setObjectName(QString::number(id));
    m_controls.insert(id, w);
  };

  // The background comes first so that everything else stacks above it.
  m_videoStaticBg = new CVideoStaticBg(this);
  add(IDC_VIDEO_BG, m_videoStaticBg);
  m_videoStatic = new CVideoStatic(this);
  add(IDC_VIDEO, m_videoStatic);

  m_btnOpen = button(IDC_OPEN, "OPEN");
  m_gsensorCtrl = new CGSensorCtrl(this);
  add(IDC_GSENSOR, m_gsensorCtrl);
  m_gsensorCtrl->resize(100, m_nChartHeight);
  m_mapHost = new QWidget(this);
  add(IDC_MAP, m_mapHost);
  m_btnSave = button(IDC_SAVE, "SAVE");
  m_btnSnap = button(IDC_SNAP, "SNAP");
  m_seekSlider = new CVideoSlider(this);
  add(IDC_SEEK, m_seekSlider);
  m_gpsStatic = new CPngStatic(this);
  add(IDC_GPS, m_gpsStatic);
  m_btnDel = button(IDC_DEL, "DEL");
  m_btnConf = button(IDC_CONF, "Conf");
  m_btnPlay = button(IDC_PLAY, "PLAY");
  m_btnStop = button(IDC_STOP, "STOP");
  m_btnFast = button(IDC_FAST, "FAST");
  m_btnSlow = button(IDC_SLOW, "SLOW");
  m_volumeSlider = new CMySliderControl(this);
  add(IDC_VOLUME, m_volumeSlider);
  m_btnLoop = button(IDC_LOOP, "Loop");
  m_btnFlip = button(IDC_FLIP, "FLIP");
  m_btnKml = button(IDC_KML, "KML");
  m_btnMapSwitch = button(IDC_MAP_SWITCH, "MAP");
  m_btnGsrSwitch = button(IDC_GSR_SWITCH, "GSR");
  m_btnLock = button(IDC_LOCK, "LOCK");
  m_fileList = new CTarvikFileListCtrl(this);
  add(IDC_FILE_LIST, m_fileList);
  m_groupList = new CTarvikGroupListCtrl(this);
  add(IDC_GROUP_LIST, m_groupList);
  m_btnMinimize = button(IDC_MINIMIZE, "-");
  m_btnClose = button(IDC_CLOSE, "X");
  m_btnMaximize = button(IDC_MAXIMIZE, "[ ]");
  m_btnAbout = button(IDC_ABOUT, "?");
  m_btnMute = button(IDC_MUTE, "Vol");
  m_logo = new CPngStatic(this);
  add(IDC_LOGO, m_logo);
  m_banner = new CPngStatic(this);
  add(IDC_BANNER, m_banner);
  m_compass = new CPngCompassStatic(this);
  add(IDC_COMPASS, m_compass);
  m_speedLabel = new CSpeedLabelStatic(this);
  add(IDC_SPEED, m_speedLabel);
  m_btnSmall = button(IDC_SMALL, "S");
  m_btnMedium = button(IDC_MEDIUM, "M");
  m_btnLarge = button(IDC_LARGE, "L");
  m_statusBoard = new CStatusBoardStatic(this);
  add(IDC_STATUS_BOARD, m_statusBoard);
  // Shown over the lower edge of the picture, which the engine draws into a native window.
  m_statusBoard->setAttribute(Qt::WA_NativeWindow);
  m_toolTip = new CKetraToolTipCtrl(this);

  m_gpsStatic->setGeometry(FromDialogUnits(156, 5, 19, 16));
  m_compass->setGeometry(FromDialogUnits(197, 1, 0, 0).topLeft().x(),
                         FromDialogUnits(197, 1, 0, 0).topLeft().y(), 32, 32);
  m_speedLabel->setGeometry(FromDialogUnits(247, 0, 60, 20));
  m_banner->setGeometry(FromDialogUnits(35, 1, 24, 8));
  m_btnFlip->setGeometry(FromDialogUnits(403, 381, 19, 14));
  m_btnAbout->hide();

  connect(m_btnOpen, &QAbstractButton::clicked, this, &CTarvikDlg::OnOpen);
  connect(m_btnSave, &QAbstractButton::clicked, this, &CTarvikDlg::OnSaveAs);
  connect(m_btnSnap, &QAbstractButton::clicked, this, &CTarvikDlg::OnSnapshot);
  connect(m_btnDel, &QAbstractButton::clicked, this, &CTarvikDlg::OnDelete);
  connect(m_btnConf, &QAbstractButton::clicked, this, &CTarvikDlg::OnConfig);
  connect(m_btnPlay, &QAbstractButton::clicked, this, &CTarvikDlg::OnPlayPause);
  connect(m_btnStop, &QAbstractButton::clicked, this, &CTarvikDlg::OnStop);
  connect(m_btnFast, &QAbstractButton::clicked, this, &CTarvikDlg::OnFaster);
  connect(m_btnSlow, &QAbstractButton::clicked, this, &CTarvikDlg::OnSlower);
  connect(m_btnLoop, &QAbstractButton::clicked, this, &CTarvikDlg::OnAutoPlayNext);
  connect(m_btnKml, &QAbstractButton::clicked, this, &CTarvikDlg::OnSaveKml);
  connect(m_btnMapSwitch, &QAbstractButton::clicked, this, &CTarvikDlg::OnMapSwitch);
  connect(m_btnGsrSwitch, &QAbstractButton::clicked, this, &CTarvikDlg::OnGsensorSwitch);
  connect(m_btnLock, &QAbstractButton::clicked, this, &CTarvikDlg::OnUnlock);
  connect(m_btnMinimize, &QAbstractButton::clicked, this, &CTarvikDlg::OnMinimize);
  connect(m_btnClose, &QAbstractButton::clicked, this, &CTarvikDlg::OnClose);
  connect(m_btnMaximize, &QAbstractButton::clicked, this, &CTarvikDlg::ToggleMaximize);
  connect(m_btnAbout, &QAbstractButton::clicked, this, &CTarvikDlg::OnAbout);
  connect(m_btnMute, &QAbstractButton::clicked, this, &CTarvikDlg::OnMute);
  connect(m_btnSmall, &QAbstractButton::clicked, this,
          [this] { OnWindowSize(WindowSizeKind::Small); });
  connect(m_btnMedium, &QAbstractButton::clicked, this,
          [this] { OnWindowSize(WindowSizeKind::Medium); });
  connect(m_btnLarge, &QAbstractButton::clicked, this,
          [this] { OnWindowSize(WindowSizeKind::Large); });
}

void CTarvikDlg::LoadButtonImages() {
  m_btnPlay->LoadNormalImage(129);
  m_btnPlay->LoadAlternateImage(132);
  m_btnPlay->SetToggleButton(true);
  // The engine's events decide the play button's look, not the clicks.
  m_btnPlay->SetToggleButton(false);
  m_btnPlay->SetImageSet(0);
  m_btnStop->LoadNormalImage(133);
  m_btnFast->LoadNormalImage(136);
  m_btnSlow->LoadNormalImage(137);
  const std::pair<CGdipButton*, int> lowerLeft[] = {
      {m_btnConf, 138}, {m_btnDel, 142}, {m_btnSave, 141}, {m_btnSnap, 140}, {m_btnOpen, 139}};
  for (const auto& [b, image] : lowerLeft) {
    b->resize(48, 36);
    b->LoadNormalImage(image);
  }
  for (CGdipButton* b : {m_btnLoop, m_btnKml, m_btnMapSwitch, m_btnGsrSwitch, m_btnLock})
    b->resize(48, 48);
  m_btnLoop->LoadNormalImage(143);
  m_btnLoop->LoadAlternateImage(176);
  m_btnLoop->SetToggleButton(true);
  m_btnFlip->setEnabled(false);
  m_btnKml->LoadNormalImage(145);
  m_btnMapSwitch->LoadNormalImage(146);
  m_btnGsrSwitch->LoadNormalImage(147);
  m_btnLock->LoadNormalImage(148);
  m_btnClose->LoadNormalImage(151);
  m_btnMaximize->LoadNormalImage(152);
  m_btnMinimize->LoadNormalImage(153);
  m_btnAbout->LoadNormalImage(154);
  m_btnSmall->LoadNormalImage(1045);
  m_btnMedium->LoadNormalImage(187);
  m_btnLarge->LoadNormalImage(188);
  m_btnMute->LoadNormalImage(156);
  m_btnMute->LoadAlternateImage(155);
  m_btnMute->SetToggleButton(true);
  // Toggled on means "alternate shown", which for the mute button is "muted"; it starts unmuted.
  m_btnMute->SetImageSet(0);
  ShowAutoPlayNextState();
  m_btnFlip->hide();
  m_btnFlip->setEnabled(false);
}

void CTarvikDlg::BuildToolTips() {
  m_toolTip->RemoveAllTools();
  m_toolTip->ClearToolImages();
  static const std::pair<int, unsigned> kTips[] = {
      {IDC_ABOUT, 198},    {IDC_CONF, 183},  {IDC_DEL, 182},        {IDC_CLOSE, 195},
      {IDC_FAST, 186},     {IDC_FLIP, 190},  {IDC_GSR_SWITCH, 193}, {IDC_KML, 191},
      {IDC_LOCK, 194},     {IDC_LOOP, 189},  {IDC_MAP_SWITCH, 192}, {IDC_MAXIMIZE, 196},
      {IDC_MINIMIZE, 197}, {IDC_OPEN, 179},  {IDC_PLAY, 134},       {IDC_SAVE, 181},
      {IDC_SLOW, 184},     {IDC_SNAP, 180},  {IDC_STOP, 185},       {IDC_MUTE, 188},
      {IDC_VOLUME, 187},   {IDC_SPEED, 199}, {IDC_SMALL, 137},      {IDC_MEDIUM, 138},
      {IDC_LARGE, 139}};
  for (const auto& [id, text] : kTips) m_toolTip->AddTool(GetControl(id), Lang(text), QRect(), id);
  for (const auto& [id, text] : kTips) m_toolTip->AddToolImage(id, 0, 161);
  // The parts without a tip still say what they are.
  m_seekSlider->setAccessibleName(Lang(windowtext::kPlaybackPosition));
  m_groupList->setAccessibleName(Lang(windowtext::kTrips));
  m_fileList->setAccessibleName(Lang(windowtext::kRecordings));
  m_videoStatic->setAccessibleName(Lang(windowtext::kVideoPicture));
  m_mapHost->setAccessibleName(Lang(windowtext::kMap));
  m_gpsStatic->UpdateAccessibleText();
}

void CTarvikDlg::ApplyMapSwitch(bool enable) {
  m_bMapEnable = enable;
  RelayoutControls(m_nClientWidth, m_nClientHeight);
  if (m_pHtmlMap) {
    m_pHtmlMap->ShowWindow(enable ? 1 : 0);
    m_pHtmlMap->EnableWindow(enable);
  }
  if (enable && m_pMapTrip) m_pMapTrip->Update();  // the trip was not sent while off
  TraceSettingsWrite(CAppSetting::GetInstance().SaveMapEnable(enable));
}

void CTarvikDlg::StartMapPageTimer() {
  if (m_iMapKind != 0) return;
  m_timerMapPage.stop();
  m_timerMapPage.start();
}

void CTarvikDlg::OnMapPageTimer() {
  m_timerMapPage.stop();
  if (!m_pHtmlMap || !m_pHtmlMap->IsCreated()) return;
  if (!m_pHtmlMap->LoadGoogleMaps(CAppSetting::GetInstance().ReadGoogleUrl(), LoadLangString(windowtext::kLocaleCode)))
    TRACE("the map script address is not an http(s) address; the map page is not loaded\n");
}

void CTarvikDlg::SaveWindowRectNow() {
  const QRect r = GetNormalRect();
  TraceSettingsWrite(CAppSetting::GetInstance().SaveWindowRect(ToWindowRect(r)));
}

// The first write the settings file refuses is worth a trace line; the rest would repeat it.
void CTarvikDlg::TraceSettingsWrite(bool ok) {
  if (ok || m_bSaveFailTraced) return;
  m_bSaveFailTraced = true;
  TRACE("cannot write the settings file %s\n", CAppSetting::GetInstance().GetIniPath().c_str());
}

QRect CTarvikDlg::GetNormalRect() const {
  if (m_bMaximized || m_bFullWindow)
    return QRect(m_nSavedLeft, m_nSavedTop, m_nSavedWidth, m_nSavedHeight);
  return geometry();
}

MsgBoxResult CTarvikDlg::MessageBox(const std::string& text, const std::string& caption,
                                    MsgBoxButtons buttons, MsgBoxIcon icon) {
  QMessageBox box(icon == MsgBoxIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                  QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::NoButton, this);
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(Lang(windowtext::kOk), QMessageBox::AcceptRole);
  if (buttons == MsgBoxButtons::OkCancel) box.addButton(Lang(windowtext::kCancel), QMessageBox::RejectRole);
  box.setDefaultButton(ok);
  box.exec();
  return box.clickedButton() == static_cast<QAbstractButton*>(ok) ? MsgBoxResult::Ok
                                                                  : MsgBoxResult::Cancel;
}

void CTarvikDlg::ShowProgress(int percent, bool show) {
  if (show) {
    m_statusBoard->show();
    m_statusBoard->raise();
    m_statusBoard->SetProgress(percent);
    if (IsCopyRunning()) {
      // The copy's Cancel sits on the board's right end, wherever the layout put the board.
      const QRect board = m_statusBoard->geometry();
      const int width = std::max(m_btnCancelCopy->sizeHint().width(), board.height() * 3);
      m_btnCancelCopy->setGeometry(board.right() - width + 1, board.top(), width, board.height());
      m_btnCancelCopy->show();
      m_btnCancelCopy->raise();
    }
  } else {
    m_statusBoard->hide();
  }
}

bool CTarvikDlg::IsBackgroundShown() const { return m_videoStaticBg && m_videoStaticBg->IsShown(); }

void CTarvikDlg::RunAboutBox() {
  CAboutDlg about(this);
  about.exec();
}
