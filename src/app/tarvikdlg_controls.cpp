// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: making the controls, their pictures and their tooltips.
#include <QPushButton>
#include <type_traits>

#include "app/appstrings.h"
#include "app/channelviewsettings.h"
#include "app/commands.h"
#include "app/helpdialog.h"
#include "app/tarvikdlg.h"
#include "app/windowimages.h"
#include "stringids.h"
#include "widgets/channelview.h"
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

// Makes the control that member of the controls points to, as a child of parent.
template <auto Member>
QWidget* Make(QWidget* parent, TarvikControls& ui) {
  using Control = std::remove_pointer_t<std::remove_reference_t<decltype(ui.*Member)>>;
  auto* control = new Control(parent);
  ui.*Member = control;
  return control;
}

struct ControlRow {
  int id;
  const char* caption;  // a button's text when it has no picture; nullptr for the others
  QWidget* (*make)(QWidget* parent, TarvikControls& ui);
};

using C = TarvikControls;

// Every control with an id, in the order they stack: the background first, so that everything
// else stacks above it.
const ControlRow kControlRows[] = {
    {IDC_VIDEO_BG, nullptr, Make<&C::videoStaticBg>},
    {IDC_VIDEO, nullptr, Make<&C::videoStatic>},
    {IDC_OPEN, "OPEN", Make<&C::btnOpen>},
    {IDC_GSENSOR, nullptr, Make<&C::gsensorCtrl>},
    {IDC_MAP, nullptr, Make<&C::mapHost>},
    {IDC_SAVE, "SAVE", Make<&C::btnSave>},
    {IDC_SNAP, "SNAP", Make<&C::btnSnap>},
    {IDC_SEEK, nullptr, Make<&C::seekSlider>},
    {IDC_GPS, nullptr, Make<&C::gpsStatic>},
    {IDC_DEL, "DEL", Make<&C::btnDel>},
    {IDC_CONF, "Conf", Make<&C::btnConf>},
    {IDC_PLAY, "PLAY", Make<&C::btnPlay>},
    {IDC_STOP, "STOP", Make<&C::btnStop>},
    {IDC_FAST, "FAST", Make<&C::btnFast>},
    {IDC_SLOW, "SLOW", Make<&C::btnSlow>},
    {IDC_VOLUME, nullptr, Make<&C::volumeSlider>},
    {IDC_LOOP, "Loop", Make<&C::btnLoop>},
    {IDC_FLIP, "FLIP", Make<&C::btnFlip>},
    {IDC_KML, "KML", Make<&C::btnKml>},
    {IDC_MAP_SWITCH, "MAP", Make<&C::btnMapSwitch>},
    {IDC_GSR_SWITCH, "GSR", Make<&C::btnGsrSwitch>},
    {IDC_LOCK, "LOCK", Make<&C::btnLock>},
    {IDC_FILE_LIST, nullptr, Make<&C::fileList>},
    {IDC_GROUP_LIST, nullptr, Make<&C::groupList>},
    {IDC_MINIMIZE, "-", Make<&C::btnMinimize>},
    {IDC_CLOSE, "X", Make<&C::btnClose>},
    {IDC_MAXIMIZE, "[ ]", Make<&C::btnMaximize>},
    {IDC_ABOUT, "?", Make<&C::btnAbout>},
    {IDC_MUTE, "Vol", Make<&C::btnMute>},
    {IDC_LOGO, nullptr, Make<&C::logo>},
    {IDC_BANNER, nullptr, Make<&C::banner>},
    {IDC_COMPASS, nullptr, Make<&C::compass>},
    {IDC_SPEED, nullptr, Make<&C::speedLabel>},
    {IDC_SMALL, "S", Make<&C::btnSmall>},
    {IDC_MEDIUM, "M", Make<&C::btnMedium>},
    {IDC_LARGE, "L", Make<&C::btnLarge>},
    {IDC_STATUS_BOARD, nullptr, Make<&C::statusBoard>},
};

}  // namespace

void CTarvikDlg::CreateControls() {
  for (const ControlRow& row : kControlRows) {
    QWidget* w = row.make(this, m_ui);
    w->setObjectName(QString::number(row.id));
    if (row.caption) {
      auto* b = static_cast<CGdipButton*>(w);
      b->setText(QString::fromLatin1(row.caption));
      b->setFocusPolicy(Qt::NoFocus);
    }
    m_ui.byId.insert(row.id, w);
  }
  m_ui.gsensorCtrl->resize(100, kChartHeight);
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
}

void CTarvikDlg::LoadButtonImages() {
  using namespace imageid;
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
  // Alternate shown means "muted"; it starts unmuted. The mute command flips the picture, for a
  // click as for the key, so the button does not flip it itself.
  m_ui.btnMute->SetToggleButton(false);
  m_ui.btnMute->SetImageSet(kNormalSet);
  ShowAutoPlayNextState();
  m_ui.btnFlip->hide();
  m_ui.btnFlip->setEnabled(false);
}

void CTarvikDlg::BuildToolTips() {
  m_ui.toolTip->RemoveAllTools();
  m_ui.toolTip->ClearToolImages();
  using namespace textid;
  // The buttons' tips are their commands'; the volume and the speed read-out are no commands.
  std::vector<std::pair<int, unsigned>> tips = {{IDC_VOLUME, kTipVolume},
                                                {IDC_SPEED, kTipSpeedUnit}};
  for (const CommandRow& row : CommandTable())
    if (row.control != 0 && row.tipId != 0) tips.emplace_back(row.control, row.tipId);
  for (const auto& [id, text] : tips)
    m_ui.toolTip->AddTool(GetControl(id), ToolTipWithKeys(id, Lang(text)), QRect(), id);
  for (const auto& [id, text] : tips) m_ui.toolTip->AddToolImage(id, 0, imageid::kToolTip);
  // The parts without a tip still say what they are.
  m_ui.seekSlider->setAccessibleName(Lang(kPlaybackPosition));
  m_ui.groupList->setAccessibleName(Lang(kTrips));
  m_ui.fileList->setAccessibleName(Lang(kRecordings));
  m_ui.videoStatic->setAccessibleName(Lang(kVideoPicture));
  KeepChannelViewInSettings(*m_ui.videoStatic->Channels(), CAppSetting::GetInstance().GetIniPath());
  m_ui.videoStatic->Channels()->onPicturesAcrossChanged = [this] { FitVideo(); };
  m_ui.mapHost->setAccessibleName(Lang(kMap));
  m_ui.gpsStatic->UpdateAccessibleText();
}
