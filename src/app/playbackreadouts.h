// SPDX-License-Identifier: GPL-3.0-or-later
// CPlaybackReadouts: the window's time read-outs (the position and length of the recording and
// of its trip, the clock time of the frame, in the title band), the trip timeline under the
// seek slider, and the "?" button that opens the help box. The window makes one, places it with
// every layout and hands it each playback time; the texts are pure functions.
#pragma once

#include <QLocale>
#include <QObject>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/incidents/incident.h"
#include "core/library/triptime.h"
#include "widgets/incidentmarks.h"

class CGdipButton;
class CTimeReadout;
class CTripTimeline;
class CVideoMountMgr;
class QWidget;

class CPlaybackReadouts : public QObject {
 public:
  // The incidents of a trip (by group), and a way to play trip group at tripMs (which starts
  // another recording where it must).
  using TripIncidents = std::function<const std::vector<Incident>&(int group)>;
  using PlayTripAt = std::function<void(int group, int64_t tripMs)>;

  // The controls become children of window; library must outlive this.
  CPlaybackReadouts(QWidget& window, CVideoMountMgr& library, TripIncidents incidents,
                    PlayTripAt play);

  // Where the controls go: the read-out and the help button in the title band, the timeline
  // under the seek slider. Hidden in full-window mode.
  void Place(const QRect& readout, const QRect& timeline, const QRect& help);
  // The read-out's place in the title band: from after the speed to before the size buttons.
  static QRect ReadoutRect(const QRect& speedLabel, const QRect& firstSizeButton);
  void SetVisible(bool visible);
  // The playing recording changed (or its trip did): the timeline shows its trip afresh.
  void OnRecordingOpened();
  // The incidents of trip group have been found: the timeline marks them when it shows it.
  void OnIncidentsFound(int group);
  // The playback time in the current recording; -1 when playback stopped.
  void ShowPosition(int64_t ms);
  void Retranslate();

  CTimeReadout* Readout() const { return m_pReadout; }
  CTripTimeline* Timeline() const { return m_pTimeline; }
  CGdipButton* HelpButton() const { return m_pHelp; }

  // ---- the texts ----
  // "0:04 / 0:10 · trip 0:24 / 0:40"; the trip's part only when the trip has more than one
  // recording. Empty for a clock that is not valid.
  static QString PositionText(const TripClock& clock);
  // The frame's date and time as the locale writes them, with seconds and the full year; empty
  // when the recording has no start time.
  static QString ClockText(const TripClock& clock, const QLocale& locale);
  // What the pointer resting on an incident's mark shows: kind and time, peak and strength.
  static QString IncidentToolTip(const CVideoMountMgr& library, const Incident& incident);
  // The marks of a trip's incidents at their trip positions.
  static IncidentMarkSet TripMarks(const CVideoMountMgr& library,
                                   const std::vector<Incident>& incidents);

  // String-table ids.
  static constexpr unsigned kIdTrip = 630;          // "trip %s"
  static constexpr unsigned kIdTimelineName = 631;  // the timeline's accessible name
  static constexpr unsigned kIdTimelineHint = 632;  // what a click on it does
  static constexpr unsigned kIdHelpTip = 633;       // the "?" button's tooltip ("Keys and menus")
  static constexpr unsigned kIdReadoutName = 634;   // the read-out's accessible name

 private:
  CVideoMountMgr& m_library;
  TripIncidents m_incidents;
  PlayTripAt m_play;
  CTimeReadout* m_pReadout = nullptr;
  CTripTimeline* m_pTimeline = nullptr;
  CGdipButton* m_pHelp = nullptr;
  int m_iGroup = -1;      // the trip on the timeline
  int m_iRecording = -1;  // the recording whose times are shown
  int64_t m_llLastMs = -1;
  bool m_bVisible = true;
};
