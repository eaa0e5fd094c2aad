// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowplaybackviews.h"

#include <QCoreApplication>

#include "app/appstrings.h"
#include "app/incidentcommands.h"
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "stringids.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/pngstatic.h"
#include "widgets/videoslider.h"
#include "widgets/videostatic.h"

CWindowPlaybackViews::CWindowPlaybackViews(CTarvikDlg& window, TarvikControls& controls)
    : m_window(window), m_ui(controls) {
  m_trimmer.Watch(&window);
}

void CWindowPlaybackViews::ShowVideo() {
  // The background's own flag stands for the pair, so a repeated call does nothing. Code that
  // shows or hides one of the two elsewhere must switch the other as well.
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

void CWindowPlaybackViews::FitVideo() { m_window.FitVideo(); }

std::uintptr_t CWindowPlaybackViews::VideoWindow() { return m_ui.videoStatic->GetNativeWindow(); }

void CWindowPlaybackViews::SetPlayButtonImageSet(int set) { m_ui.btnPlay->SetImageSet(set); }

int CWindowPlaybackViews::SliderPos() const { return m_ui.seekSlider->value(); }

bool CWindowPlaybackViews::IsSliderDragging() const { return m_ui.seekSlider->IsDragging(); }

void CWindowPlaybackViews::SetChartIdle(bool idle) { m_ui.gsensorCtrl->SetIdle(idle); }

bool CWindowPlaybackViews::IsChartShown() const { return m_window.IsGsensorEnabled(); }

bool CWindowPlaybackViews::IsMapShown() const { return m_window.IsMapEnabled(); }

void CWindowPlaybackViews::RecordingOpened() {
  // The engine lets go of the previous recording's pictures.
  m_trimmer.Schedule();
  if (CIncidentCommands* incidents = m_window.GetIncidentCommands()) incidents->OnRecordingOpened();
  if (CPlaybackReadouts* readouts = m_window.GetReadouts()) readouts->OnRecordingOpened();
}

CChannelView* CWindowPlaybackViews::ChannelView() {
  return m_ui.videoStatic ? m_ui.videoStatic->Channels() : nullptr;
}

void CWindowPlaybackViews::ShowPlayerError() {
  m_window.MessageBox(LangStd(textid::kPlayerError),
                      QCoreApplication::applicationName().toStdString(), MsgBoxButtons::Ok,
                      MsgBoxIcon::Warning);
}
