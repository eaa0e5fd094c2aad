// CTarvikDlg: making the controls, their pictures and their tooltips.
#include <QPushButton>

#include "app/appstrings.h"
#include "app/helpdialog.h"
#include "app/tarvikdlg.h"
#include "app/windowimages.h"
#include "app/windowstrings.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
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

// The controls the layout does not move sit where the first layout of the window put them,
// in dialog units of an 8-point font: 6/4 pixels across and 13/8 pixels down per unit.
QRect FromDialogUnits(int x, int y, int cx, int cy) {
  return QRect(x * 6 / 4, y * 13 / 8, cx * 6 / 4, cy * 13 / 8);
}

constexpr int kChartHeight = 100;  // the chart's height before the first layout

}  // namespace

void CTarvikDlg::CreateControls() {
  auto button = [this](int id, const char* caption) {
    auto* b = new CGdipButton(this);
    b->setObjectName(QString::number(id));
    b->setText(QString::fromLatin1(caption));
    b->setFocusPolicy(Qt::NoFocus);
    m_ui.byId.insert(id, b);
    return b;
  };
  auto add = [this](int id, QWidget* w) {
    w->setObjectName(QString::number(id));
    m_ui.byId.insert(id, w);
  };

  // The background comes first so that everything else stacks above it.
  m_ui.videoStaticBg = new CVideoStaticBg(this);
  add(IDC_VIDEO_BG, m_ui.videoStaticBg);
  m_ui.videoStatic = new CVideoStatic(this);
  add(IDC_VIDEO, m_ui.videoStatic);

  m_ui.btnOpen = button(IDC_OPEN, "OPEN");
  m_ui.gsensorCtrl = new CGSensorCtrl(this);
  add(IDC_GSENSOR, m_ui.gsensorCtrl);
  m_ui.gsensorCtrl->resize(100, kChartHeight);
  m_ui.mapHost = new QWidget(this);
  add(IDC_MAP, m_ui.mapHost);
  m_ui.btnSave = button(IDC_SAVE, "SAVE");
  m_ui.btnSnap = button(IDC_SNAP, "SNAP");
  m_ui.seekSlider = new CVideoSlider(this);
  add(IDC_SEEK, m_ui.seekSlider);
  m_ui.gpsStatic = new CPngStatic(this);
  add(IDC_GPS, m_ui.gpsStatic);
  m_ui.btnDel = button(IDC_DEL, "DEL");
  m_ui.btnConf = button(IDC_CONF, "Conf");
  m_ui.btnPlay = button(IDC_PLAY, "PLAY");
  m_ui.btnStop = button(IDC_STOP, "STOP");
  m_ui.btnFast = button(IDC_FAST, "FAST");
  m_ui.btnSlow = button(IDC_SLOW, "SLOW");
  m_ui.volumeSlider = new CMySliderControl(this);
  add(IDC_VOLUME, m_ui.volumeSlider);
  m_ui.btnLoop = button(IDC_LOOP, "Loop");
  m_ui.btnFlip = button(IDC_FLIP, "FLIP");
  m_ui.btnKml = button(IDC_KML, "KML");
  m_ui.btnMapSwitch = button(IDC_MAP_SWITCH, "MAP");
  m_ui.btnGsrSwitch = button(IDC_GSR_SWITCH, "GSR");
  m_ui.btnLock = button(IDC_LOCK, "LOCK");
  m_ui.fileList = new CTarvikFileListCtrl(this);
  add(IDC_FILE_LIST, m_ui.fileList);
  m_ui.groupList = new CTarvikGroupListCtrl(this);
  add(IDC_GROUP_LIST, m_ui.groupList);
  m_ui.btnMinimize = button(IDC_MINIMIZE, "-");
  m_ui.btnClose = button(IDC_CLOSE, "X");
  m_ui.btnMaximize = button(IDC_MAXIMIZE, "[ ]");
  m_ui.btnAbout = button(IDC_ABOUT, "?");
  m_ui.btnMute = button(IDC_MUTE, "Vol");
  m_ui.logo = new CPngStatic(this);
  add(IDC_LOGO, m_ui.logo);
  m_ui.banner = new CPngStatic(this);
  add(IDC_BANNER, m_ui.banner);
  m_ui.compass = new CPngCompassStatic(this);
  add(IDC_COMPASS, m_ui.compass);
  m_ui.speedLabel = new CSpeedLabelStatic(this);
  add(IDC_SPEED, m_ui.speedLabel);
  m_ui.btnSmall = button(IDC_SMALL, "S");
  m_ui.btnMedium = button(IDC_MEDIUM, "M");
  m_ui.btnLarge = button(IDC_LARGE, "L");
  m_ui.statusBoard = new CStatusBoardStatic(this);
  add(IDC_STATUS_BOARD, m_ui.statusBoard);
  // Shown over the lower edge of the picture, which the engine draws into a native window.
  m_ui.statusBoard->setAttribute(Qt::WA_NativeWindow);
  m_ui.toolTip = new CKetraToolTipCtrl(this);

  m_ui.gpsStatic->setGeometry(FromDialogUnits(156, 5, 19, 16));
  m_ui.compass->setGeometry(FromDialogUnits(197, 1, 0, 0).topLeft().x(),
                            FromDialogUnits(197, 1, 0, 0).topLeft().y(), 32, 32);
  m_ui.speedLabel->setGeometry(FromDialogUnits(247, 0, 60, 20));
  m_ui.banner->setGeometry(FromDialogUnits(35, 1, 24, 8));
  m_ui.btnFlip->setGeometry(FromDialogUnits(403, 381, 19, 14));
  m_ui.btnAbout->hide();

  connect(m_ui.btnOpen, &QAbstractButton::clicked, this, &CTarvikDlg::OnOpen);
  connect(m_ui.btnSave, &QAbstractButton::clicked, this, &CTarvikDlg::OnSaveAs);
  connect(m_ui.btnSnap, &QAbstractButton::clicked, this, &CTarvikDlg::OnSnapshot);
  connect(m_ui.btnDel, &QAbstractButton::clicked, this, &CTarvikDlg::OnDelete);
  connect(m_ui.btnConf, &QAbstractButton::clicked, this, &CTarvikDlg::OnConfig);
  connect(m_ui.btnPlay, &QAbstractButton::clicked, this, &CTarvikDlg::OnPlayPause);
  connect(m_ui.btnStop, &QAbstractButton::clicked, this, &CTarvikDlg::OnStop);
  connect(m_ui.btnFast, &QAbstractButton::clicked, this, &CTarvikDlg::OnFaster);
  connect(m_ui.btnSlow, &QAbstractButton::clicked, this, &CTarvikDlg::OnSlower);
  connect(m_ui.btnLoop, &QAbstractButton::clicked, this, &CTarvikDlg::OnAutoPlayNext);
  connect(m_ui.btnKml, &QAbstractButton::clicked, this, &CTarvikDlg::OnSaveKml);
  connect(m_ui.btnMapSwitch, &QAbstractButton::clicked, this, &CTarvikDlg::OnMapSwitch);
  connect(m_ui.btnGsrSwitch, &QAbstractButton::clicked, this, &CTarvikDlg::OnGsensorSwitch);
  connect(m_ui.btnLock, &QAbstractButton::clicked, this, &CTarvikDlg::OnUnlock);
  connect(m_ui.btnMinimize, &QAbstractButton::clicked, this, &CTarvikDlg::OnMinimize);
  connect(m_ui.btnClose, &QAbstractButton::clicked, this, &CTarvikDlg::OnClose);
  connect(m_ui.btnMaximize, &QAbstractButton::clicked, this, &CTarvikDlg::ToggleMaximize);
  connect(m_ui.btnAbout, &QAbstractButton::clicked, this, &CTarvikDlg::OnAbout);
  connect(m_ui.btnMute, &QAbstractButton::clicked, this, &CTarvikDlg::OnMute);
  connect(m_ui.btnSmall, &QAbstractButton::clicked, this,
          [this] { OnWindowSize(WindowSizeKind::Small); });
  connect(m_ui.btnMedium, &QAbstractButton::clicked, this,
          [this] { OnWindowSize(WindowSizeKind::Medium); });
  connect(m_ui.btnLarge, &QAbstractButton::clicked, this,
          [this] { OnWindowSize(WindowSizeKind::Large); });
}

void CTarvikDlg::LoadButtonImages() {
  using namespace windowimage;
  m_ui.btnPlay->LoadNormalImage(kPlay);
  m_ui.btnPlay->LoadAlternateImage(kPause);
  m_ui.btnPlay->SetToggleButton(true);
  // The engine's events decide the play button's look, not the clicks.
  m_ui.btnPlay->SetToggleButton(false);
  m_ui.btnPlay->SetImageSet(kNormalSet);
  m_ui.btnStop->LoadNormalImage(kStop);
  m_ui.btnFast->LoadNormalImage(kFaster);
  m_ui.btnSlow->LoadNormalImage(kSlower);
  const std::pair<CGdipButton*, int> lowerLeft[] = {{m_ui.btnConf, kConfig},
                                                    {m_ui.btnDel, kDelete},
                                                    {m_ui.btnSave, kSaveAs},
                                                    {m_ui.btnSnap, kSnapshot},
                                                    {m_ui.btnOpen, kOpen}};
  for (const auto& [b, image] : lowerLeft) {
    b->resize(48, 36);
    b->LoadNormalImage(image);
  }
  for (CGdipButton* b :
       {m_ui.btnLoop, m_ui.btnKml, m_ui.btnMapSwitch, m_ui.btnGsrSwitch, m_ui.btnLock})
    b->resize(48, 48);
  m_ui.btnLoop->LoadNormalImage(kAutoPlayNextOn);
  m_ui.btnLoop->LoadAlternateImage(kAutoPlayNextOff);
  m_ui.btnLoop->SetToggleButton(true);
  m_ui.btnFlip->setEnabled(false);
  m_ui.btnKml->LoadNormalImage(kKml);
  m_ui.btnMapSwitch->LoadNormalImage(kMapSwitch);
  m_ui.btnGsrSwitch->LoadNormalImage(kGsensorSwitch);
  m_ui.btnLock->LoadNormalImage(kUnlock);
  m_ui.btnClose->LoadNormalImage(kClose);
  m_ui.btnMaximize->LoadNormalImage(kMaximize);
  m_ui.btnMinimize->LoadNormalImage(kMinimize);
  m_ui.btnAbout->LoadNormalImage(kAbout);
  m_ui.btnSmall->LoadNormalImage(kSizeSmall);
  m_ui.btnMedium->LoadNormalImage(kSizeMedium);
  m_ui.btnLarge->LoadNormalImage(kSizeLarge);
  m_ui.btnMute->LoadNormalImage(kSoundOn);
  m_ui.btnMute->LoadAlternateImage(kMuted);
  m_ui.btnMute->SetToggleButton(true);
  // Toggled on means "alternate shown", which for the mute button is "muted"; it starts unmuted.
  m_ui.btnMute->SetImageSet(kNormalSet);
  ShowAutoPlayNextState();
  m_ui.btnFlip->hide();
  m_ui.btnFlip->setEnabled(false);
}

void CTarvikDlg::BuildToolTips() {
  m_ui.toolTip->RemoveAllTools();
  m_ui.toolTip->ClearToolImages();
  using namespace windowtext;
  static const std::pair<int, unsigned> kTips[] = {
      {IDC_ABOUT, kTipAbout},        {IDC_CONF, kTipConfig},    {IDC_DEL, kTipDelete},
      {IDC_CLOSE, kTipClose},        {IDC_FAST, kTipFaster},    {IDC_FLIP, kTipFlip},
      {IDC_GSR_SWITCH, kTipGsensor}, {IDC_KML, kTipKml},        {IDC_LOCK, kTipUnlock},
      {IDC_LOOP, kTipAutoPlayNext},  {IDC_MAP_SWITCH, kTipMap}, {IDC_MAXIMIZE, kTipMaximize},
      {IDC_MINIMIZE, kTipMinimize},  {IDC_OPEN, kTipOpen},      {IDC_PLAY, kTipPlayPause},
      {IDC_SAVE, kTipSaveAs},        {IDC_SLOW, kTipSlower},    {IDC_SNAP, kSnapshot},
      {IDC_STOP, kTipStop},          {IDC_MUTE, kTipMute},      {IDC_VOLUME, kTipVolume},
      {IDC_SPEED, kTipSpeedUnit},    {IDC_SMALL, kTipSmall},    {IDC_MEDIUM, kTipMedium},
      {IDC_LARGE, kTipLarge}};
  for (const auto& [id, text] : kTips)
    m_ui.toolTip->AddTool(GetControl(id), ToolTipWithKeys(id, Lang(text)), QRect(), id);
  for (const auto& [id, text] : kTips) m_ui.toolTip->AddToolImage(id, 0, windowimage::kToolTip);
  // The parts without a tip still say what they are.
  m_ui.seekSlider->setAccessibleName(Lang(kPlaybackPosition));
  m_ui.groupList->setAccessibleName(Lang(kTrips));
  m_ui.fileList->setAccessibleName(Lang(kRecordings));
  m_ui.videoStatic->setAccessibleName(Lang(kVideoPicture));
  m_ui.mapHost->setAccessibleName(Lang(kMap));
  m_ui.gpsStatic->UpdateAccessibleText();
}
