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
#include "app/appsettingspath.h"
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
  setWindowIcon(AppIcon());
  setObjectName(QStringLiteral("TarvikMainWindow"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(5, 5, 5));
  setPalette(pal);
  setAutoFillBackground(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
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
  m_map.Destroy();
}

void CTarvikDlg::OnInitDialog() {
  m_ui.Create(*this);
  // Buttons, keys, menus and tooltips: all from the one table of commands.
  CreateReadouts();
  m_pCommands = std::make_unique<CCommands>(*this);

  CAppSetting& settings = CAppSetting::GetInstance();
  m_map.ReadEnabled();
  m_bGsensorEnable = settings.ReadGsensorEnable();
  if (!m_bGsensorEnable) m_ui.gsensorCtrl->hide();
  m_frameDrag.SetPanes(settings.ReadPaneSizes());

  // The map's page loads in its own process while the engine loads here.
  m_map.Create(*m_ui.mapHost);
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
  // windows of the top-level window, and an id taken before would be stale. The front engine
  // draws into surfaces of the front channel's window, one of them for the next recording,
  // prepared while one plays.
  m_session.SetVideoHost(m_ui.videoStatic->Channels()->Front());

  m_ui.LoadButtonImages();
  ShowAutoPlayNextState();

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

  setWindowTitle(m_title.Text());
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
    if (CMapTrip* trip = m_map.Trip()) trip->OnIncidentsFound(group);
  });
  // Everything that follows playback, told by the session.
  m_pFollowers = std::make_unique<WindowFollowers>(m_ui, m_map.View(), m_pReadouts,
                                                   m_pIncidents.get(), m_map.Trip());
  m_pFollowers->Register(m_session);

  m_ui.videoStatic->hide();
  m_session.StartTimers();
  qApp->installEventFilter(this);
}

void CTarvikDlg::ApplyMapSwitch(bool enable) {
  m_map.SetEnabled(enable, [this] { RelayoutControls(m_nClientWidth, m_nClientHeight); });
  if (CMapTrip* trip = m_map.Trip(); enable && trip) trip->Update();  // not sent while off
}

void CTarvikDlg::SaveWindowRectNow() {
  // The normal-mode rectangle, not the monitor's while maximised or in full-window mode.
  const QRect r = m_bMaximized || m_fullWindow.IsOn() ? m_rcSaved : geometry();
  TraceSettingsWrite(CAppSetting::GetInstance().SaveWindowRect(ToWindowRect(r)));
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

void CTarvikDlg::ShowProgress(int percent, bool show) { m_copy.ShowProgress(percent, show); }

bool CTarvikDlg::IsBackgroundShown() const {
  return m_ui.videoStaticBg && m_ui.videoStaticBg->IsShown();
}

void CTarvikDlg::RunAboutBox() {
  CAboutDlg about(this);
  about.exec();
}

void CTarvikDlg::OnConfig() {
  int mapKind = m_map.Kind();
  if (!RunConfigDialog(mapKind)) return;
  m_map.SetKind(mapKind, true);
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

void CTarvikDlg::OnMapKindChanged() { m_map.SetKind(CAppSetting::GetInstance().ReadMapKind()); }
