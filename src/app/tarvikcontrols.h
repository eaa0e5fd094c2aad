// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: their ids, the pointers the window keeps to them, and making,
// picturing and placing them. All are children of the window.
#pragma once

#include <QHash>
#include <QRect>

class QPushButton;
class QWidget;
class CGdipButton;
class CGSensorCtrl;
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
struct WindowLayout;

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
  IDC_HELP = 1070,  // the "?" of the title band (CPlaybackReadouts makes it)
  IDC_ABOUT = 57670,
};

struct TarvikControls {
  // Makes every control as a child of window, in stacking order (tarvikcontrols.cpp), with the
  // places of those the layout does not move.
  void Create(QWidget& window);
  // The buttons' pictures.
  void LoadButtonImages();
  // Control id at rect; an id without a control is ignored.
  void Place(int id, const QRect& rect) const;
  // Every control at its place in layout, but the map (its owner places it) and the chart
  // while it is switched off.
  void ApplyLayout(const WindowLayout& layout, bool chartShown) const;
  // The controls around the picture shown or hidden (full-window mode); the chart only when it
  // is switched on.
  void SetWindowControlsVisible(bool show, bool chartShown) const;

  QHash<int, QWidget*> byId;  // every control with an id

  CGdipButton* btnOpen = nullptr;
  CGdipButton* btnSave = nullptr;
  CGdipButton* btnSnap = nullptr;
  CGdipButton* btnDel = nullptr;
  CGdipButton* btnConf = nullptr;
  CGdipButton* btnPlay = nullptr;
  CGdipButton* btnStop = nullptr;
  CGdipButton* btnFast = nullptr;
  CGdipButton* btnSlow = nullptr;
  CGdipButton* btnLoop = nullptr;
  CGdipButton* btnFlip = nullptr;
  CGdipButton* btnKml = nullptr;
  CGdipButton* btnMapSwitch = nullptr;
  CGdipButton* btnGsrSwitch = nullptr;
  CGdipButton* btnLock = nullptr;
  CGdipButton* btnMinimize = nullptr;
  CGdipButton* btnClose = nullptr;
  CGdipButton* btnMaximize = nullptr;
  CGdipButton* btnAbout = nullptr;
  CGdipButton* btnMute = nullptr;
  CGdipButton* btnSmall = nullptr;
  CGdipButton* btnMedium = nullptr;
  CGdipButton* btnLarge = nullptr;
  CVideoStatic* videoStatic = nullptr;
  CVideoStaticBg* videoStaticBg = nullptr;
  CGSensorCtrl* gsensorCtrl = nullptr;
  QWidget* mapHost = nullptr;
  CVideoSlider* seekSlider = nullptr;
  CMySliderControl* volumeSlider = nullptr;
  CPngStatic* gpsStatic = nullptr;
  CPngStatic* logo = nullptr;
  CPngStatic* banner = nullptr;
  CPngCompassStatic* compass = nullptr;
  CSpeedLabelStatic* speedLabel = nullptr;
  CStatusBoardStatic* statusBoard = nullptr;
                                         // the first copy
  CTarvikGroupListCtrl* groupList = nullptr;
  CTarvikFileListCtrl* fileList = nullptr;
  CKetraToolTipCtrl* toolTip = nullptr;
};
