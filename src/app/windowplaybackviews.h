// SPDX-License-Identifier: GPL-3.0-or-later
// CWindowPlaybackViews: the main window's controls as the playback session sees them (the
// picture and its background, the play button, the seek slider's thumb, the chart's idle look).
#pragma once

#include "app/heaptrim.h"
#include "app/playbacksession.h"

class CTarvikDlg;
struct TarvikControls;

class CWindowPlaybackViews final : public IPlaybackViews {
 public:
  CWindowPlaybackViews(CTarvikDlg& window, TarvikControls& controls);

  void ShowVideo() override;
  void ShowBackground() override;
  void FitVideo() override;
  std::uintptr_t VideoWindow() override;
  void SetPlayButtonImageSet(int set) override;
  int SliderPos() const override;
  bool IsSliderDragging() const override;
  void SetChartIdle(bool idle) override;
  bool IsChartShown() const override;
  bool IsMapShown() const override;
  void RecordingOpened() override;
  void ShowPlayerError() override;
  CChannelView* ChannelView() override;

 private:
  CTarvikDlg& m_window;
  TarvikControls& m_ui;
  // What a recording switch, a stop or a window size let go returns to the system.
  CHeapTrimmer m_trimmer;
};
