// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tarvikcontrols.h"

#include <QPushButton>
#include <type_traits>

#include "app/windowimages.h"
#include "app/windowlayout.h"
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

void TarvikControls::Create(QWidget& window) {
  for (const ControlRow& row : kControlRows) {
    QWidget* w = row.make(&window, *this);
    w->setObjectName(QString::number(row.id));
    if (row.caption) {
      auto* b = static_cast<CGdipButton*>(w);
      b->setText(QString::fromLatin1(row.caption));
      b->setFocusPolicy(Qt::NoFocus);
    }
    byId.insert(row.id, w);
  }
  gsensorCtrl->resize(100, kChartHeight);
  // Shown over the lower edge of the picture, which the engine draws into a native window.
  statusBoard->setAttribute(Qt::WA_NativeWindow);
  toolTip = new CKetraToolTipCtrl(&window);

  gpsStatic->setGeometry(FromDialogUnits(156, 5, 19, 16));
  compass->setGeometry(FromDialogUnits(197, 1, 0, 0).topLeft().x(),
                       FromDialogUnits(197, 1, 0, 0).topLeft().y(), 32, 32);
  speedLabel->setGeometry(FromDialogUnits(247, 0, 60, 20));
  banner->setGeometry(FromDialogUnits(35, 1, 24, 8));
  btnFlip->setGeometry(FromDialogUnits(403, 381, 19, 14));
  btnAbout->hide();
}

void TarvikControls::LoadButtonImages() {
  using namespace imageid;
  using namespace windowimage;
  btnPlay->LoadNormalImage(kPlay);
  btnPlay->LoadAlternateImage(kPause);
  btnPlay->SetToggleButton(true);
  // The engine's events decide the play button's look, not the clicks.
  btnPlay->SetToggleButton(false);
  btnPlay->SetImageSet(kNormalSet);
  btnStop->LoadNormalImage(kStop);
  btnFast->LoadNormalImage(kFaster);
  btnSlow->LoadNormalImage(kSlower);
  const std::pair<CGdipButton*, int> lowerLeft[] = {{btnConf, kConfig},
                                                    {btnDel, kDelete},
                                                    {btnSave, kSaveAs},
                                                    {btnSnap, kSnapshot},
                                                    {btnOpen, kOpen}};
  for (const auto& [b, image] : lowerLeft) {
    b->resize(48, 36);
    b->LoadNormalImage(image);
  }
  for (CGdipButton* b : {btnLoop, btnKml, btnMapSwitch, btnGsrSwitch, btnLock}) b->resize(48, 48);
  btnLoop->LoadNormalImage(kAutoPlayNextOn);
  btnLoop->LoadAlternateImage(kAutoPlayNextOff);
  btnLoop->SetToggleButton(true);
  btnFlip->setEnabled(false);
  btnKml->LoadNormalImage(kKml);
  btnMapSwitch->LoadNormalImage(kMapSwitch);
  btnGsrSwitch->LoadNormalImage(kGsensorSwitch);
  btnLock->LoadNormalImage(kUnlock);
  btnClose->LoadNormalImage(kClose);
  btnMaximize->LoadNormalImage(kMaximize);
  btnMinimize->LoadNormalImage(kMinimize);
  btnAbout->LoadNormalImage(kAbout);
  btnSmall->LoadNormalImage(kSizeSmall);
  btnMedium->LoadNormalImage(kSizeMedium);
  btnLarge->LoadNormalImage(kSizeLarge);
  btnMute->LoadNormalImage(kSoundOn);
  btnMute->LoadAlternateImage(kMuted);
  // Alternate shown means "muted"; it starts unmuted. The mute command flips the picture, for a
  // click as for the key, so the button does not flip it itself.
  btnMute->SetToggleButton(false);
  btnMute->SetImageSet(kNormalSet);
  btnFlip->hide();
  btnFlip->setEnabled(false);
}

void TarvikControls::Place(int id, const QRect& rect) const {
  if (QWidget* w = byId.value(id, nullptr)) w->setGeometry(rect);
}

void TarvikControls::SetWindowControlsVisible(bool show, bool chartShown) const {
  static const int kControls[] = {
      IDC_PLAY,       IDC_STOP,     IDC_SLOW,  IDC_FAST,   IDC_CONF,       IDC_DEL,
      IDC_SAVE,       IDC_SNAP,     IDC_OPEN,  IDC_LOOP,   IDC_KML,        IDC_MAP_SWITCH,
      IDC_GSR_SWITCH, IDC_LOCK,     IDC_SEEK,  IDC_VOLUME, IDC_GPS,        IDC_CLOSE,
      IDC_MAXIMIZE,   IDC_MINIMIZE, IDC_MUTE,  IDC_LOGO,   IDC_GROUP_LIST, IDC_FILE_LIST,
      IDC_COMPASS,    IDC_SPEED,    IDC_SMALL, IDC_MEDIUM, IDC_LARGE};
  for (int id : kControls)
    if (QWidget* w = byId.value(id, nullptr)) w->setVisible(show);
  gsensorCtrl->setVisible(show && chartShown);
  btnFlip->hide();
  btnAbout->hide();
  statusBoard->hide();
}

void TarvikControls::ApplyLayout(const WindowLayout& l, bool chartShown) const {
  const std::pair<int, QRect WindowLayout::*> places[] = {
      {IDC_CLOSE, &WindowLayout::close},
      {IDC_MAXIMIZE, &WindowLayout::maximize},
      {IDC_MINIMIZE, &WindowLayout::minimize},
      {IDC_ABOUT, &WindowLayout::about},
      {IDC_LARGE, &WindowLayout::large},
      {IDC_MEDIUM, &WindowLayout::medium},
      {IDC_SMALL, &WindowLayout::small},
      {IDC_FILE_LIST, &WindowLayout::fileList},
      {IDC_SEEK, &WindowLayout::seekSlider},
      {IDC_GROUP_LIST, &WindowLayout::groupList},
      {IDC_STATUS_BOARD, &WindowLayout::statusBoard},
      {IDC_OPEN, &WindowLayout::open},
      {IDC_SNAP, &WindowLayout::snapshot},
      {IDC_SAVE, &WindowLayout::saveAs},
      {IDC_DEL, &WindowLayout::del},
      {IDC_CONF, &WindowLayout::config},
      {IDC_SLOW, &WindowLayout::slower},
      {IDC_STOP, &WindowLayout::stop},
      {IDC_PLAY, &WindowLayout::play},
      {IDC_FAST, &WindowLayout::faster},
      {IDC_MUTE, &WindowLayout::mute},
      {IDC_VOLUME, &WindowLayout::volume},
      {IDC_LOOP, &WindowLayout::autoPlayNext},
      {IDC_KML, &WindowLayout::kml},
      {IDC_MAP_SWITCH, &WindowLayout::mapSwitch},
      {IDC_GSR_SWITCH, &WindowLayout::gsensorSwitch},
      {IDC_LOCK, &WindowLayout::unlock},
  };
  for (const auto& [id, rect] : places) Place(id, l.*rect);
  if (chartShown) Place(IDC_GSENSOR, l.chart);
}
