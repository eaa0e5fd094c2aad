// The window's incident commands: the incidents of the playing trip as marks on the seek
// slider and the G-sensor chart, N / P to the next / previous incident of the trip (the right
// recording started a few seconds before it), the "Incidents…" list of a trip, and
// "Save clip…" for an incident or for the playing position. The incidents come from core
// (incidents/tripincidents.h), found once per trip and kept until the trip's recordings change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/incidents/incident.h"
#include "widgets/incidentmarks.h"

class CTarvikDlg;
class CClipSaveCommand;
class CIncidentsDialog;
class CVideoMountMgr;

class CIncidentCommands : public QObject {
  Q_OBJECT
 public:
  // Playing an incident starts this long before it, so the lead-up is seen.
  static constexpr int64_t kLeadMs = 3000;

  // The window must outlive this object.
  explicit CIncidentCommands(CTarvikDlg& window);
  ~CIncidentCommands() override;

  // The window handed a recording to the engine: the marks follow it.
  void OnRecordingOpened();
  void OnLanguageChanged();
  // N next incident, P previous, I the list of the playing trip, C a clip at the position.
  // True when the key is one of these.
  bool HandleKey(int key);

  // The incidents of trip group, in trip order (found now when not yet known).
  const std::vector<Incident>& GetTripIncidents(int group);
  // Plays from kLeadMs before the next (previous) incident of the playing trip; false when
  // there is none or a recording is still opening.
  bool JumpToIncident(bool forward);
  bool PlayIncident(int group, int index);
  // Plays trip group from tripMs on its timeline: a seek within the playing recording, or the
  // recording holding that time started and sought once it plays.
  bool PlayTripPosition(int group, int64_t tripMs);
  // The list of trip group; -1 for the playing trip.
  void ShowList(int group);
  bool SaveClipForIncident(int group, int index);
  bool SaveClipAtPosition();

  CIncidentsDialog* GetDialog() const;
  CClipSaveCommand& GetClipSaver() { return *m_pClipSaver; }
  // Whether a jump into another recording still waits for it to play.
  bool IsSeekPending() const { return m_iPendingRecording >= 0; }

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

 private:
  struct TripCache {
    std::string strKey;  // the trip's recordings as they were when searched
    std::vector<Incident> list;
  };
  std::string TripKey(int group) const;
  // The playing trip and the position on its timeline; false with nothing opened.
  bool CurrentTripPosition(int& group, int64_t& tripMs);
  int64_t CurrentRecordingMs();
  void RefreshMarks();
  void OnPendingSeekTimer();

  CTarvikDlg& m_window;
  std::map<int, TripCache> m_cache;
  QPointer<CIncidentsDialog> m_pDialog;
  std::unique_ptr<CClipSaveCommand> m_pClipSaver;
  int m_iPendingRecording = -1;
  int64_t m_llPendingMs = 0;
  int m_nPendingTicks = 0;
  QTimer m_timerPendingSeek;
};
