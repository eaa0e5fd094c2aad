// SPDX-License-Identifier: GPL-3.0-or-later
// The window's incident commands: the incidents of the playing trip as marks on the seek
// slider and the G-sensor chart, N / P to the next / previous incident of the trip (the right
// recording started a few seconds before it), the "Incidents…" list of a trip, and
// "Save clip…" for an incident or for the playing position. The incidents come from core
// (library/tripincidents.h), searched once per trip on a worker thread (CIncidentSearch) and
// kept until the trip's recordings or the thresholds change; when a search ends, the marks,
// the list and the window's other views of them (incidentsFound) are filled from its result.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/incidentsearch.h"
#include "core/incidents/incident.h"
#include "widgets/incidentmarks.h"

class CClipSaveCommand;
class CGSensorCtrl;
class CIncidentsDialog;
class CPlaybackSession;
class CVideoMountMgr;
class CVideoSlider;
class IMainWnd;
class QWidget;

class CIncidentCommands : public QObject {
  Q_OBJECT
 public:
  // Playing an incident starts this long before it, so the lead-up is seen.
  static constexpr int64_t kLeadMs = 3000;

  // parent: the dialogs' owner; mainWnd answers the boxes; the marks go on slider and chart.
  // All must outlive this object.
  CIncidentCommands(QWidget& parent, IMainWnd& mainWnd, CVideoMountMgr& library,
                    CPlaybackSession& session, CVideoSlider* slider, CGSensorCtrl* chart);
  ~CIncidentCommands() override;

  // The session handed a recording to the engine: the marks follow it.
  void OnRecordingOpened();
  // The marks of the current recording's incidents go on the slider and the chart (a recording
  // was loaded).
  void RefreshMarks();
  void OnLanguageChanged();

  // The incidents of trip group, in trip order; none while they are being searched (the
  // search starts now when they are not known, and incidentsFound tells when it has ended).
  const std::vector<Incident>& GetTripIncidents(int group);
  // Whether the incidents of group (of any trip: -1) are being searched.
  bool IsSearching(int group = -1) const { return m_search.IsSearching(group); }
  CIncidentSearch& GetSearch() { return m_search; }
  // Plays from kLeadMs before the next (previous) incident of the playing trip; false when
  // there is none or a recording is still opening. While the trip is still being searched the
  // jump is made when the search ends.
  bool JumpToIncident(bool forward);
  bool PlayIncident(int group, int index);
  // Plays trip group from tripMs on its timeline (CPlaybackSession::StartRecordingAt).
  bool PlayTripPosition(int group, int64_t tripMs);
  // The list of trip group; -1 for the playing trip.
  void ShowList(int group);
  bool SaveClipForIncident(int group, int index);
  bool SaveClipAtPosition();

  CIncidentsDialog* GetDialog() const;
  CClipSaveCommand& GetClipSaver() { return *m_pClipSaver; }
  // Whether a jump into another recording still waits for it to play.
  bool IsSeekPending() const;

  static QString ListMenuText();
  static QString ClipAtPositionMenuText();

  // Which incident N (forward) or P goes to from trip position tripMs; -1 for none. Forward
  // counts from tripMs + kLeadMs, so that after a jump (which lands kLeadMs early) the next N
  // moves on instead of finding the same incident again.
  static int IncidentToJumpTo(const std::vector<Incident>& list, int64_t tripMs, bool forward);
  // The marks of recording's incidents, named for assistive technology.
  // With library, each mark carries its tooltip.
  static IncidentMarkSet MarksOf(const std::vector<Incident>& list, int recording,
                                 const CVideoMountMgr* library = nullptr);

 signals:
  // The incidents of trip group have been found: what shows them may ask again.
  void incidentsFound(int group);

 private:
  struct TripCache {
    std::string strKey;  // the trip's recordings as they were when searched
    std::vector<Incident> list;
  };
  std::string TripKey(int group) const;
  // The playing trip and the position on its timeline; false with nothing opened.
  bool CurrentTripPosition(int& group, int64_t& tripMs);
  int PlayingGroup();
  // The list shows trip group afresh: its rows, or that they are being searched.
  void FillDialog(int group);
  void OnSearchFound(int group, const std::string& key, const TripIncidents& result);

  QWidget& m_parent;
  IMainWnd& m_mainWnd;
  CVideoMountMgr& m_library;
  CPlaybackSession& m_session;
  CVideoSlider* m_slider;
  CGSensorCtrl* m_chart;
  std::map<int, TripCache> m_cache;
  CIncidentSearch m_search;
  IncidentThresholds m_thresholds;  // as the settings gave them when last read
  bool m_bThresholdsRead = false;
  // N (1) or P (-1) pressed while the playing trip (m_iPendingJumpGroup) was still being
  // searched; 0: none.
  int m_iPendingJump = 0;
  int m_iPendingJumpGroup = -1;
  QPointer<CIncidentsDialog> m_pDialog;
  std::unique_ptr<CClipSaveCommand> m_pClipSaver;
};
