// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: the controls' tooltips and the auto-play button's look.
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
