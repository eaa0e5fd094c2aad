// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: construction, initialisation, the map's set-up, menus, boxes and saving the
// placement.
#include "app/tarvikdlg.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <climits>

#include "app/aboutdlg.h"
#include "app/appstrings.h"
#include "app/boardnotes.h"
#include "app/commands.h"
#include "app/incidentcommands.h"
#include "app/ketraconfigdlg.h"
#include "app/monitor.h"
#include "app/monitors.h"
#include "app/playbackreadouts.h"
#include "app/playbackrules.h"
#include "app/trackexportcommands.h"
#include "app/windowimages.h"
#include "core/settings/appsetting.h"
#include "core/settings/inifile.h"
#include "core/trace.h"
#include "map/basehtmlmap.h"
#include "map/cefhtmlmap.h"
#include "stringids.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/imageresource.h"
#include "widgets/ketratooltipctrl.h"
#include "widgets/myslidercontrol.h"
#include "widgets/pngcompassstatic.h"
#include "widgets/pngstatic.h"
#include "widgets/speedlabelstatic.h"
#include "widgets/statusboardstatic.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "widgets/videoslider.h"
#include "widgets/videostatic.h"

namespace {

// The window comes back to the front this long after the window manager made it full screen.
constexpr int kFullWindowFrontDelayMs = 800;
// The map page loads this long after its kind is chosen: choices in quick succession load once.
constexpr int kMapPageDelayMs = 1000;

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
      m_session(engineLibrary, m_videoMountMgr, m_views) {
  // The map page is drawn by the web engine into a Qt Quick item inside this window. With the
  // default, hardware-style scene graph the whole window would become one composited surface,
  // redrawn in full for every changed instrument (5-10 ms a clock tick where no GPU is at hand);
  // with the software scene graph the window stays a plain raster window that flushes only the
  // pixels that changed. Must come before the map's first Quick item is made.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  ApplyTitle();
  m_iMapKind = CAppSetting::GetInstance().ReadMapKind();
  setWindowIcon(AppIcon());
  setObjectName(QStringLiteral("TarvikMainWindow"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(5, 5, 5));
  setPalette(pal);
  setAutoFillBackground(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  m_timerFullWindowKey.setInterval(kFullWindowFrontDelayMs);
  m_timerMapPage.setInterval(kMapPageDelayMs);
  connect(&m_timerFullWindowKey, &QTimer::timeout, this, [this] {
    // Brings the window back to the front after the window manager has placed it full screen;
    // no key press is synthesised.
    m_timerFullWindowKey.stop();
    raise();
    activateWindow();
  });
  connect(&m_timerMapPage, &QTimer::timeout, this, &CTarvikDlg::OnMapPageTimer);
}

void CTarvikDlg::ShowGroupMenu(const QPoint& pos) {
  const QModelIndex index = m_ui.groupList->indexAt(pos);
  if (!index.isValid()) return;
  const int row = index.row();
  QMenu menu(this);
  m_pCommands->AddToMenu(menu, Command::ExportTripGpx, row);
  m_pCommands->AddToMenu(menu, Command::ExportTripCsv, row);
  menu.addSeparator();
  m_pCommands->AddToMenu(menu, Command::IncidentList, row);
  menu.exec(m_ui.groupList->viewport()->mapToGlobal(pos));
}

void CTarvikDlg::ShowKmlMenu(const QPoint& pos) {
  QMenu menu(this);
  menu.setToolTipsVisible(true);
  for (Command id : {Command::SaveKml, Command::ExportRecordingGpx, Command::ExportRecordingCsv})
    m_pCommands->AddToMenu(menu, id);
  menu.addSeparator();
  m_pCommands->AddToMenu(menu, Command::ClipAtPosition);
  menu.exec(m_ui.btnKml->mapToGlobal(pos));
}

CTarvikDlg::~CTarvikDlg() {
  // Tearing down the map moves the focus and sends events through the application: they must
  // not reach this window's key filter while its parts are going.
  qApp->removeEventFilter(this);
  // No view follows playback any more: some of them go now.
  m_pFollowers.reset();
  // A clip still being written is cancelled (and its files removed) before anything goes.
  m_pIncidents.reset();
  // The engine's threads post to this window: they must be gone before it is.
  m_session.ReleaseEngine();
  // The page must go before the web profile that main() destroys after the window.
  m_pMapTrip.reset();
  m_pHtmlMap.reset();
}

void CTarvikDlg::OnInitDialog() {
  CreateControls();
  // Buttons, keys, menus and tooltips: all from the one table of commands.
  CreateReadouts();
  m_pCommands = std::make_unique<CCommands>(*this);

  CAppSetting& settings = CAppSetting::GetInstance();
  m_bMapEnable = settings.ReadMapEnable();
  m_bGsensorEnable = settings.ReadGsensorEnable();
  if (!m_bGsensorEnable) m_ui.gsensorCtrl->hide();
  const PaneSizes panes = settings.ReadPaneSizes();
  m_nMapWidth = panes.mapWidth;
  m_nMapHeight = panes.mapHeight;
  m_nGroupListHeight = panes.groupListHeight;

  // The map's page loads in its own process while the engine loads here.
  m_pHtmlMap = std::make_unique<CCefHtmlMap>();
  m_pHtmlMap->Create(m_ui.mapHost);
  m_pHtmlMap->SetMapType(m_iMapKind);
  StartMapPageTimer();
  SetUpMapTrip();

  if (!m_session.AttachEngine()) {
    MessageBox(LangStd(textid::kEngineMissing), LangStd(textid::kWarning), MsgBoxButtons::Ok,
               MsgBoxIcon::Warning);
  }

  m_ui.seekSlider->setRange(0, kSliderScale);
  m_ui.volumeSlider->setRange(0, 100);
  m_ui.volumeSlider->setValue(100);
  m_session.SetVolume(100);

  // The video host's window ids are taken only now: hosting the page re-creates the native
  // windows of the top-level window, and an id taken before would be stale. The engine draws
  // into surfaces of the host, one of them for the next recording, prepared while one plays.
  m_session.SetVideoHost(m_ui.videoStatic);

  LoadButtonImages();

  m_ui.gpsStatic->LoadImage(imageid::kGpsLamp);
  m_ui.gpsStatic->SetStateTextIds(textid::kGpsFix, textid::kNoGpsFix);
  m_ui.gpsStatic->SetActive(false);
  m_ui.logo->LoadImage(imageid::kLogo);
  m_ui.logo->SetActive(true);
  m_ui.logo->setGeometry(8, 4, 40, 40);
  m_ui.banner->setEnabled(false);

  m_ui.compass->resize(32, 32);
  for (int id = imageid::kCompassFirst; id <= imageid::kCompassLast; ++id)
    m_ui.compass->AddImage(id);
  m_ui.compass->SetImageIndex(0);

  m_views.ShowBackground();
  m_ui.speedLabel->SetSpeed(0, true);

  setWindowTitle(m_strTitle);
  PlaceInitially(SavedWindowRect(settings));

  m_ui.statusBoard->SetDoneBitmap(imageid::kCopyDone);
  m_ui.statusBoard->hide();

  m_ui.toolTip->CreateTip(this, 0, true);
  BuildToolTips();

  m_ui.groupList->InitList();
  m_ui.fileList->InitList();

  m_videoMountMgr.Init(m_ui.groupList, m_ui.fileList, this);
  m_videoMountMgr.SetProgressWnd(m_ui.videoStatic);

  // Track export: on a trip's context menu, and beside Save KML on its button's menu.
  m_pTrackExport = std::make_unique<CTrackExportCommands>(this, m_videoMountMgr, this);
  m_ui.groupList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_ui.groupList, &QWidget::customContextMenuRequested, this, &CTarvikDlg::ShowGroupMenu);
  m_ui.btnKml->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_ui.btnKml, &QWidget::customContextMenuRequested, this, &CTarvikDlg::ShowKmlMenu);
  // Incidents: marks, N / P, the list (trip menu, I) and clips (KML button's menu, C).
  m_pIncidents = std::make_unique<CIncidentCommands>(*this, *this, m_videoMountMgr, m_session,
                                                     m_ui.seekSlider, m_ui.gsensorCtrl);
  // A trip's incidents are searched off this thread: the timeline and the map mark them when
  // the search ends.
  connect(m_pIncidents.get(), &CIncidentCommands::incidentsFound, this, [this](int group) {
    if (m_pReadouts) m_pReadouts->OnIncidentsFound(group);
    if (m_pMapTrip) m_pMapTrip->OnIncidentsFound(group);
  });
  // Everything that follows playback, told by the session.
  m_pFollowers = std::make_unique<WindowFollowers>(m_ui, m_pHtmlMap.get(), m_pReadouts,
                                                   m_pIncidents.get(), m_pMapTrip.get());
  m_pFollowers->Register(m_session);

  m_ui.videoStatic->hide();
  m_session.StartTimers();
  qApp->installEventFilter(this);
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

void CTarvikDlg::ReloadMapPage() {
  if (m_pHtmlMap) m_pHtmlMap->SetMapType(m_iMapKind);
  StartMapPageTimer();
}

void CTarvikDlg::StartMapPageTimer() {
  if (m_iMapKind != 0) return;
  m_timerMapPage.stop();
  m_timerMapPage.start();
}

void CTarvikDlg::OnMapPageTimer() {
  m_timerMapPage.stop();
  if (!m_pHtmlMap || !m_pHtmlMap->IsCreated()) return;
  if (!m_pHtmlMap->LoadGoogleMaps(CAppSetting::GetInstance().ReadGoogleUrl(),
                                  LoadLangString(textid::kLocaleCode)))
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
  if (m_bMaximized || m_bFullWindow) return m_rcSaved;
  return geometry();
}

void CTarvikDlg::CentreOnWindow(QWidget& box) const {
  // A dialog over a frameless window is placed by the window manager's rules, which may put
  // it in the window's corner; it is centred on the window (its normal place) instead.
  box.adjustSize();
  QRect frame = box.frameGeometry();
  frame.moveCenter(frameGeometry().center());
  box.move(frame.topLeft());
}

MsgBoxResult CTarvikDlg::MessageBox(const std::string& text, const std::string& caption,
                                    MsgBoxButtons buttons, MsgBoxIcon icon) {
  QMessageBox box(icon == MsgBoxIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                  QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::NoButton, this);
  box.setTextFormat(Qt::PlainText);
  CentreOnWindow(box);
  if (buttons == MsgBoxButtons::YesNoCancel) {
    QPushButton* yes = box.addButton(Lang(textid::kYes), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Lang(textid::kNo), QMessageBox::NoRole);
    box.addButton(Lang(textid::kCancel), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    return clicked == yes  ? MsgBoxResult::Yes
           : clicked == no ? MsgBoxResult::No
                           : MsgBoxResult::Cancel;
  }
  QPushButton* ok = box.addButton(Lang(textid::kOk), QMessageBox::AcceptRole);
  if (buttons == MsgBoxButtons::OkCancel)
    box.addButton(Lang(textid::kCancel), QMessageBox::RejectRole);
  const QPushButton* open = buttons == MsgBoxButtons::OkOpenFolder
                                ? box.addButton(Lang(textid::kOpenFolder), QMessageBox::ActionRole)
                                : nullptr;
  box.setDefaultButton(ok);
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  if (open && clicked == open) return MsgBoxResult::OpenFolder;
  return clicked == ok ? MsgBoxResult::Ok : MsgBoxResult::Cancel;
}

void CTarvikDlg::ShowProgress(int percent, bool show) {
  if (show) {
    m_ui.statusBoard->show();
    m_ui.statusBoard->raise();
    m_ui.statusBoard->SetProgress(percent);
    if (IsCopyRunning()) {
      // The copy's Cancel sits on the board's right end, wherever the layout put the board.
      const QRect board = m_ui.statusBoard->geometry();
      const int width = std::max(m_ui.btnCancelCopy->sizeHint().width(), board.height() * 3);
      m_ui.btnCancelCopy->setGeometry(board.right() - width + 1, board.top(), width,
                                      board.height());
      m_ui.btnCancelCopy->show();
      m_ui.btnCancelCopy->raise();
    }
  } else {
    m_ui.statusBoard->hide();
  }
}

bool CTarvikDlg::IsBackgroundShown() const {
  return m_ui.videoStaticBg && m_ui.videoStaticBg->IsShown();
}

void CTarvikDlg::RunAboutBox() {
  CAboutDlg about(this);
  about.exec();
}

void CTarvikDlg::OnConfig() {
  int mapKind = m_iMapKind;
  if (!RunConfigDialog(mapKind)) return;
  m_iMapKind = mapKind;
  // The proxy first: it reaches only the loads that start after it.
  if (m_pHtmlMap) {
    m_pHtmlMap->ApplyProxy();
    m_pHtmlMap->SetMapType(m_iMapKind);
  }
  StartMapPageTimer();
}

bool CTarvikDlg::RunConfigDialog(int& mapKind) {
  CKetraConfigDlg dialog(this);
  if (dialog.exec() != QDialog::Accepted) return false;
  mapKind = dialog.GetMapKind();
  return true;
}

void CTarvikDlg::OnGsensorSwitch() {
  m_bGsensorEnable = !m_bGsensorEnable;
  m_ui.gsensorCtrl->setVisible(m_bGsensorEnable);
  RelayoutControls(m_nClientWidth, m_nClientHeight);
  TraceSettingsWrite(CAppSetting::GetInstance().SaveGsensorEnable(m_bGsensorEnable));
}

void CTarvikDlg::OnMapKindChanged() {
  m_iMapKind = CAppSetting::GetInstance().ReadMapKind();
  if (m_pHtmlMap) m_pHtmlMap->SetMapType(m_iMapKind);
  StartMapPageTimer();
}
