// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/incidentcommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <set>

#include "app/appstrings.h"
#include "app/clipsavecommand.h"
#include "app/incidentsdialog.h"
#include "app/playbackreadouts.h"
#include "app/playbacksession.h"
#include "core/library/tripincidents.h"
#include "core/settings/appsetting.h"
#include "stringids.h"
#include "widgets/gsensorctrl.h"
#include "widgets/videoslider.h"

namespace {

// Minutes are not split into hours: 125000 ms gives 2:05 and 3725000 ms gives 62:05. A negative
// position gives 0:00.
QString MarkPosition(int64_t ms) {
  const int64_t s = std::max<int64_t>(0, ms) / 1000;
  return QString::asprintf("%lld:%02lld", static_cast<long long>(s / 60),
                           static_cast<long long>(s % 60));
}

}  // namespace

CIncidentCommands::CIncidentCommands(QWidget& parent, IMainWnd& mainWnd, CVideoMountMgr& library,
                                     CPlaybackSession& session, CVideoSlider* slider,
                                     CGSensorCtrl* chart)
    : m_parent(parent),
      m_mainWnd(mainWnd),
      m_library(library),
      m_session(session),
      m_slider(slider),
      m_chart(chart),
      m_pClipSaver(std::make_unique<CClipSaveCommand>(&parent, library, &mainWnd)) {
  connect(&m_search, &CIncidentSearch::found, this, &CIncidentCommands::OnSearchFound);
}

CIncidentCommands::~CIncidentCommands() { delete m_pDialog.data(); }

bool CIncidentCommands::IsSeekPending() const { return m_session.GetPendingSeek() != 0; }

CIncidentsDialog* CIncidentCommands::GetDialog() const { return m_pDialog.data(); }

QString CIncidentCommands::ListMenuText() { return Lang(textid::kIncidentsMenu); }
QString CIncidentCommands::ClipAtPositionMenuText() { return Lang(textid::kClipAtPosition); }

int CIncidentCommands::IncidentToJumpTo(const std::vector<Incident>& list, int64_t tripMs,
                                        bool forward) {
  // A jump lands kLeadMs before its incident, so a forward search from the plain position would
  // find the same incident again. If the lead were 5000, an incident at 60000 would play from
  // 55000, and the next forward search would start at 60000. Backward needs no shift, as that
  // incident still lies ahead of the position.
  return NextIncident(list, forward ? tripMs + kLeadMs : tripMs, forward);
}

IncidentMarkSet CIncidentCommands::MarksOf(const std::vector<Incident>& list, int recording,
                                           const CVideoMountMgr* library) {
  IncidentMarkSet set;
  QStringList names;
  for (const Incident& incident : list) {
    if (incident.iRecording != recording) continue;
    set.marks.push_back(
        {static_cast<double>(incident.llMs), incident.kind,
         library ? CPlaybackReadouts::IncidentToolTip(*library, incident) : QString()});
    names << CIncidentsDialog::KindText(incident) + QLatin1Char(' ') + MarkPosition(incident.llMs);
  }
  if (!names.isEmpty())
    set.strDescription = QString::fromStdString(SubstitutePath(
        LangStd(textid::kIncidentMarks), names.join(QStringLiteral(", ")).toStdString()));
  return set;
}

std::string CIncidentCommands::TripKey(int group) const {
  const CVideoMountMgr& library = m_library;
  const auto& groups = library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size())) return {};
  std::string key;
  for (int i = groups[group].iFirstFile; i < groups[group].iFirstFile + groups[group].nFiles; ++i) {
    const _IMAGEFILES& file = library.GetFiles()[i];
    key += library.GetFilePath(i) + '\n' + std::to_string(file.byFlags) + ' ' +
           std::to_string(file.info.uiDurationMs) + '\n';
  }
  return key;
}

const std::vector<Incident>& CIncidentCommands::GetTripIncidents(int group) {
  static const std::vector<Incident> kNone;
  std::string key = TripKey(group);
  if (key.empty()) return kNone;
  // Read once per recording opened, not at every look (a value not usable as written is traced
  // each time it is read).
  if (!m_bThresholdsRead) {
    m_thresholds = CAppSetting::GetInstance().ReadIncidentThresholds();
    m_bThresholdsRead = true;
  }
  const IncidentThresholds& thresholds = m_thresholds;
  key += CIncidentSearch::ThresholdsKey(thresholds);
  const auto it = m_cache.find(group);
  if (it != m_cache.end() && it->second.strKey == key) return it->second.list;
  // What is known of the trip no longer holds (its recordings may have gone, so the indices in
  // it with them): nothing is shown until the search of what it holds now has ended.
  if (it != m_cache.end()) m_cache.erase(it);
  std::set<int> wanted = {group, PlayingGroup()};
  if (m_pDialog && m_pDialog->isVisible()) wanted.insert(m_pDialog->GetGroup());
  m_search.Request(m_library, group, thresholds, key, wanted);
  return kNone;
}

void CIncidentCommands::OnSearchFound(int group, const std::string& key,
                                      const TripIncidents& result) {
  m_cache[group] = TripCache{key, result.incidents};
  // Whatever asked for them shows them now; each asks again, and a trip that changed while it
  // was searched is searched afresh.
  if (group == PlayingGroup()) {
    RefreshMarks();
    if (m_iPendingJump != 0 && m_iPendingJumpGroup == group) {
      const bool forward = m_iPendingJump > 0;
      m_iPendingJump = 0;
      if (!IsSeekPending()) JumpToIncident(forward);
    }
  }
  if (m_pDialog && m_pDialog->GetGroup() == group) FillDialog(group);
  emit incidentsFound(group);
}

int CIncidentCommands::PlayingGroup() {
  const int current = m_library.GetCurrentFile();
  return current >= 0 && current < m_library.GetFileCount() ? m_library.GetNodes()[current].iGroup
                                                            : -1;
}

void CIncidentCommands::FillDialog(int group) {
  const std::vector<Incident>& list = GetTripIncidents(group);
  if (m_search.IsSearching(group))
    m_pDialog->SetSearching(group);
  else
    m_pDialog->SetIncidents(m_library, group, list);
}

void CIncidentCommands::OnRecordingOpened() {
  // A jump asked for in another trip is no longer what was meant; within the trip it counts
  // from where playback is when the search ends.
  if (PlayingGroup() != m_iPendingJumpGroup) m_iPendingJump = 0;
  m_bThresholdsRead = false;  // the settings may have changed since
  // The list shown may be of recordings that have since been deleted, unlocked or replaced by
  // another card: it shows what its trip holds now (searched again only when that changed).
  if (m_pDialog && m_pDialog->isVisible()) {
    const int group = m_pDialog->GetGroup();
    if (group >= 0 && group < static_cast<int>(m_library.GetGroups().size()))
      FillDialog(group);
    else
      m_pDialog->close();
  }
}

void CIncidentCommands::RefreshMarks() {
  CVideoMountMgr& library = m_library;
  const int current = library.GetCurrentFile();
  IncidentMarkSet marks;
  double durationMs = 0;
  if (current >= 0 && current < library.GetFileCount()) {
    marks = MarksOf(GetTripIncidents(library.GetNodes()[current].iGroup), current, &library);
    durationMs = library.GetFiles()[current].info.uiDurationMs;
  }
  if (m_slider) m_slider->SetIncidentMarks(marks, durationMs);
  if (m_chart) m_chart->SetIncidentMarks(marks);
}

void CIncidentCommands::OnLanguageChanged() {
  RefreshMarks();
  if (m_pDialog && m_pDialog->GetGroup() >= 0) FillDialog(m_pDialog->GetGroup());
}

bool CIncidentCommands::CurrentTripPosition(int& group, int64_t& tripMs) {
  CVideoMountMgr& library = m_library;
  const int current = library.GetCurrentFile();
  if (current < 0 || current >= library.GetFileCount()) return false;
  group = library.GetNodes()[current].iGroup;
  tripMs = RecordingTripOffsetMs(library, current) + m_session.GetPositionMs();
  return true;
}

bool CIncidentCommands::JumpToIncident(bool forward) {
  int group = -1;
  int64_t tripMs = 0;
  if (!CurrentTripPosition(group, tripMs)) return false;
  const std::vector<Incident>& list = GetTripIncidents(group);
  if (m_search.IsSearching(group)) {
    m_iPendingJump = forward ? 1 : -1;
    m_iPendingJumpGroup = group;
    return false;
  }
  const int index = IncidentToJumpTo(list, tripMs, forward);
  if (index < 0) {
    QApplication::beep();
    return false;
  }
  return PlayTripPosition(group, list[index].llTripMs - kLeadMs);
}

bool CIncidentCommands::PlayIncident(int group, int index) {
  const std::vector<Incident>& list = GetTripIncidents(group);
  if (index < 0 || index >= static_cast<int>(list.size())) return false;
  return PlayTripPosition(group, list[index].llTripMs - kLeadMs);
}

bool CIncidentCommands::PlayTripPosition(int group, int64_t tripMs) {
  int recording = -1;
  int64_t ms = 0;
  if (!TripPositionToRecording(m_library, group, tripMs, recording, ms)) return false;
  return m_session.StartRecordingAt(recording, ms);
}

void CIncidentCommands::ShowList(int group) {
  CVideoMountMgr& library = m_library;
  if (group < 0) {
    int64_t tripMs = 0;
    if (!CurrentTripPosition(group, tripMs)) group = library.GetGroups().empty() ? -1 : 0;
  }
  if (group < 0 || group >= static_cast<int>(library.GetGroups().size())) {
    m_mainWnd.MessageBox(LangStd(textid::kNoFiles), LangStd(textid::kTitle), MsgBoxButtons::Ok,
                         MsgBoxIcon::None);
    return;
  }
  if (!m_pDialog) {
    m_pDialog = new CIncidentsDialog(&m_parent);
    connect(m_pDialog, &CIncidentsDialog::playRequested, this,
            [this](int g, int i) { PlayIncident(g, i); });
    connect(m_pDialog, &CIncidentsDialog::saveClipRequested, this,
            [this](int g, int i) { SaveClipForIncident(g, i); });
  }
  // Open at once; the rows come when the trip's search ends.
  FillDialog(group);
  m_pDialog->show();
  m_pDialog->raise();
  m_pDialog->activateWindow();
}

// The request carries the incident's own moment, without the lead that PlayIncident subtracts.
bool CIncidentCommands::SaveClipForIncident(int group, int index) {
  const std::vector<Incident>& list = GetTripIncidents(group);
  if (index < 0 || index >= static_cast<int>(list.size())) return false;
  ClipRequest request;
  request.iRecording = list[index].iRecording;
  request.llMs = list[index].llMs;
  return m_pClipSaver->Save(request);
}

bool CIncidentCommands::SaveClipAtPosition() {
  ClipRequest request;
  request.iRecording = m_library.GetCurrentFile();
  request.llMs = m_session.GetPositionMs();
  return m_pClipSaver->Save(request);
}
