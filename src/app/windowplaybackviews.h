// SPDX-License-Identifier: GPL-3.0-or-later
// CWindowPlaybackViews: the main window's controls as the playback session sees them (the
// picture and its background, the play button, the seek slider's thumb, the chart's idle look).
#pragma once

#include <functional>

#include "app/heaptrim.h"
#include "app/playbacksession.h"

class CTarvikDlg;
class CFullWindowMode;
class CIncidentCommands;
class CPlaybackReadouts;
struct TarvikControls;

class CWindowPlaybackViews final : public IPlaybackViews {
 public:
  // All must outlive the views.
  CWindowPlaybackViews(CTarvikDlg& window, TarvikControls& controls,
                       const CFullWindowMode& fullWindow);

  // The window's other parts the views report to, given once they exist (before playback).
  struct Parts {
    std::function<bool()> chartShown;  // the G-sensor chart is switched on
    std::function<bool()> mapShown;    // the map pane is switched on
    CIncidentCommands* incidents = nullptr;
    CPlaybackReadouts* readouts = nullptr;
  };
  void SetParts(Parts parts) { m_parts = std::move(parts); }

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
  const CFullWindowMode& m_fullWindow;
  Parts m_parts;
  // What a recording switch, a stop or a window size let go returns to the system.
  CHeapTrimmer m_trimmer;
};
