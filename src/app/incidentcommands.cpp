// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/incidentcommands.h"

#include <QApplication>
#include <QCoreApplication>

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
      m_pClipSaver(std::make_unique<CClipSaveCommand>(&parent, library, &mainWnd)) {}

CIncidentCommands::~CIncidentCommands() { delete m_pDialog.data(); }

bool CIncidentCommands::IsSeekPending() const { return m_session.GetPendingSeek() != 0; }

CIncidentsDialog* CIncidentCommands::GetDialog() const { return m_pDialog.data(); }

QString CIncidentCommands::ListMenuText() { return Lang(textid::kIncidentsMenu); }
QString CIncidentCommands::ClipAtPositionMenuText() { return Lang(textid::kClipAtPosition); }

int CIncidentCommands::IncidentToJumpTo(const std::vector<Incident>& list, int64_t tripMs,
                                        bool forward) {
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
    names << Lang(IncidentKindStringId(incident.kind)) + QLatin1Char(' ') +
                 MarkPosition(incident.llMs);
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
  std::string key = TripKey(group);
  TripCache& cache = m_cache[group];
  if (cache.strKey != key || key.empty()) {
    cache.strKey = std::move(key);
    cache.list =
        FindTripIncidents(m_library, group, CAppSetting::GetInstance().ReadIncidentThresholds())
            .incidents;
  }
  return cache.list;
}

void CIncidentCommands::OnRecordingOpened() {
  // The list shown may be of recordings that have since been deleted, unlocked or replaced by
  // another card: it shows what its trip holds now (found again only when that changed).
  if (m_pDialog && m_pDialog->isVisible()) {
    const int group = m_pDialog->GetGroup();
    if (group >= 0 && group < static_cast<int>(m_library.GetGroups().size()))
      m_pDialog->SetIncidents(m_library, group, GetTripIncidents(group));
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
  if (m_pDialog && m_pDialog->GetGroup() >= 0)
    m_pDialog->SetIncidents(m_library, m_pDialog->GetGroup(),
                            GetTripIncidents(m_pDialog->GetGroup()));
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
  m_pDialog->SetIncidents(library, group, GetTripIncidents(group));
  m_pDialog->show();
  m_pDialog->raise();
  m_pDialog->activateWindow();
}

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
