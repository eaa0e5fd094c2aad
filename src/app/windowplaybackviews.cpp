// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowplaybackviews.h"

#include <QCoreApplication>

#include "app/appstrings.h"
#include "app/fullwindowmode.h"
#include "app/incidentcommands.h"
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "app/windowlayout.h"
#include "stringids.h"
#include "widgets/channelview.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/pngstatic.h"
#include "widgets/videoslider.h"
#include "widgets/videostatic.h"

CWindowPlaybackViews::CWindowPlaybackViews(CTarvikDlg& window, TarvikControls& controls,
                                           const CFullWindowMode& fullWindow)
    : m_window(window), m_ui(controls), m_fullWindow(fullWindow) {
  m_trimmer.Watch(&window);
}

void CWindowPlaybackViews::ShowVideo() {
  if (!m_ui.videoStaticBg->IsShown()) return;
  m_ui.videoStaticBg->SetShown(false);
  m_ui.videoStatic->show();
}

void CWindowPlaybackViews::ShowBackground() {
  m_trimmer.Schedule();  // stopped: the engine lets go of its pictures
  if (m_ui.videoStaticBg->IsShown()) return;
  m_ui.videoStaticBg->SetShown(true);
  m_ui.videoStatic->hide();
}

void CWindowPlaybackViews::FitVideo() {
  QRect r = m_ui.videoStaticBg->geometry();
  if (!m_fullWindow.IsOn()) r.adjust(kVideoEdge, kVideoEdge, -kVideoEdge, -kVideoEdge);
  int width = 0;
  int height = 0;
  // Two pictures side by side take the room of two.
  const int across = m_ui.videoStatic->Channels()->PicturesAcross();
  if (m_window.GetLibrary().GetResolution(width, height))
    r = FitVideoRect(r, width * across, height);
  m_ui.videoStatic->setGeometry(r);
  m_ui.videoStatic->update();
}

std::uintptr_t CWindowPlaybackViews::VideoWindow() { return m_ui.videoStatic->GetNativeWindow(); }

void CWindowPlaybackViews::SetPlayButtonImageSet(int set) { m_ui.btnPlay->SetImageSet(set); }

int CWindowPlaybackViews::SliderPos() const { return m_ui.seekSlider->value(); }

bool CWindowPlaybackViews::IsSliderDragging() const { return m_ui.seekSlider->IsDragging(); }

void CWindowPlaybackViews::SetChartIdle(bool idle) { m_ui.gsensorCtrl->SetIdle(idle); }

bool CWindowPlaybackViews::IsChartShown() const {
  return !m_parts.chartShown || m_parts.chartShown();
}

bool CWindowPlaybackViews::IsMapShown() const { return !m_parts.mapShown || m_parts.mapShown(); }

void CWindowPlaybackViews::RecordingOpened() {
  // The engine lets go of the previous recording's pictures.
  m_trimmer.Schedule();
  if (m_parts.incidents) m_parts.incidents->OnRecordingOpened();
  if (m_parts.readouts) m_parts.readouts->OnRecordingOpened();
}

CChannelView* CWindowPlaybackViews::ChannelView() {
  return m_ui.videoStatic ? m_ui.videoStatic->Channels() : nullptr;
}

void CWindowPlaybackViews::ShowPlayerError() {
  m_window.MessageBox(LangStd(textid::kPlayerError),
                      QCoreApplication::applicationName().toStdString(), MsgBoxButtons::Ok,
                      MsgBoxIcon::Warning);
}
