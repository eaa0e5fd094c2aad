#include "app/incidentcommands.h"

#include <QApplication>
#include <QCoreApplication>

#include "app/appstrings.h"
#include "app/clipsavecommand.h"
#include "app/incidentsdialog.h"
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "core/incidents/tripincidents.h"
#include "core/settings/appsetting.h"
#include "widgets/customevents.h"
#include "widgets/gsensorctrl.h"
#include "widgets/videoslider.h"

namespace {

constexpr unsigned kTextList = 325;
constexpr unsigned kTextClipAtPosition = 335;
constexpr unsigned kTextMarks = 347;
constexpr unsigned kTextNoFiles = 136;
constexpr unsigned kTextOk = 145;

// The seek target stands for "none" as 0; anything pending is where playback is about to be.
constexpr int kPendingTickMs = 50;
constexpr int kPendingMaxTicks = 400;  // a recording that has not played after 20 s never will

QString MarkPosition(int64_t ms) {
  const int64_t s = std::max<int64_t>(0, ms) / 1000;
  return QString::asprintf("%lld:%02lld", static_cast<long long>(s / 60),
                           static_cast<long long>(s % 60));
}

}  // namespace

CIncidentCommands::CIncidentCommands(CTarvikDlg& window)
    : m_window(window),
      m_pClipSaver(std::make_unique<CClipSaveCommand>(&window, window.GetLibrary(), &window)) {
  m_timerPendingSeek.setInterval(kPendingTickMs);
  connect(&m_timerPendingSeek, &QTimer::timeout, this, &CIncidentCommands::OnPendingSeekTimer);
}

CIncidentCommands::~CIncidentCommands() {
  m_timerPendingSeek.stop();
  delete m_pDialog.data();
}

CIncidentsDialog* CIncidentCommands::GetDialog() const { return m_pDialog.data(); }

QString CIncidentCommands::ListMenuText() { return Lang(kTextList); }
QString CIncidentCommands::ClipAtPositionMenuText() { return Lang(kTextClipAtPosition); }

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
    set.marks.push_back({static_cast<double>(incident.llMs), incident.kind,
                         library ? CPlaybackReadouts::IncidentToolTip(*library, incident) : QString()});
    names << Lang(IncidentKindStringId(incident.kind)) + QLatin1Char(' ') +
                 MarkPosition(incident.llMs);
  }
  if (!names.isEmpty())
    set.strDescription = QString::fromStdString(
        SubstitutePath(LangStd(kTextMarks), names.join(QStringLiteral(", ")).toStdString()));
  return set;
}

std::string CIncidentCommands::TripKey(int group) const {
  const CVideoMountMgr& library = m_window.GetLibrary();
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
    cache.list = FindTripIncidents(m_window.GetLibrary(), group,
                                   CAppSetting::GetInstance().ReadIncidentThresholds())
                     .incidents;
  }
  return cache.list;
}

void CIncidentCommands::OnRecordingOpened() {
  RefreshMarks();
  // The list shown may be of recordings that have since been deleted, unlocked or replaced by
  // another card: it shows what its trip holds now (found again only when that changed).
  if (m_pDialog && m_pDialog->isVisible()) {
    const int group = m_pDialog->GetGroup();
    if (group >= 0 && group < static_cast<int>(m_window.GetLibrary().GetGroups().size()))
      m_pDialog->SetIncidents(m_window.GetLibrary(), group, GetTripIncidents(group));
    else
      m_pDialog->close();
  }
}

void CIncidentCommands::RefreshMarks() {
  CVideoMountMgr& library = m_window.GetLibrary();
  const int current = library.GetCurrentFile();
  IncidentMarkSet marks;
  double durationMs = 0;
  if (current >= 0 && current < library.GetFileCount()) {
    marks = MarksOf(GetTripIncidents(library.GetNodes()[current].iGroup), current, &library);
    durationMs = library.GetFiles()[current].info.uiDurationMs;
  }
  if (auto* slider = qobject_cast<CVideoSlider*>(m_window.GetControl(IDC_SEEK)))
    slider->SetIncidentMarks(marks, durationMs);
  if (auto* chart = qobject_cast<CGSensorCtrl*>(m_window.GetControl(IDC_GSENSOR)))
    chart->SetIncidentMarks(marks);
}

void CIncidentCommands::OnLanguageChanged() {
  RefreshMarks();
  if (m_pDialog && m_pDialog->GetGroup() >= 0)
    m_pDialog->SetIncidents(m_window.GetLibrary(), m_pDialog->GetGroup(),
                            GetTripIncidents(m_pDialog->GetGroup()));
}

bool CIncidentCommands::HandleKey(int key) {
  switch (key) {
    case Qt::Key_N:
      JumpToIncident(true);
      return true;
    case Qt::Key_P:
      JumpToIncident(false);
      return true;
    case Qt::Key_I:
      ShowList(-1);
      return true;
    case Qt::Key_C:
      SaveClipAtPosition();
      return true;
    default:
      return false;
  }
}

int64_t CIncidentCommands::CurrentRecordingMs() {
  if (m_iPendingRecording >= 0) return m_llPendingMs;
  // A seek on its way is where playback is about to be.
  const int64_t flight = m_window.GetSeekInFlight();
  if (flight != 0) return flight;
  const int64_t target = m_window.GetSeekTarget();
  if (target != 0) return target;
  return std::max<int64_t>(0, m_window.GetPlayer().GetTime());
}

bool CIncidentCommands::CurrentTripPosition(int& group, int64_t& tripMs) {
  CVideoMountMgr& library = m_window.GetLibrary();
  const int current = library.GetCurrentFile();
  if (current < 0 || current >= library.GetFileCount()) return false;
  group = library.GetNodes()[current].iGroup;
  tripMs = RecordingTripOffsetMs(library, current) + CurrentRecordingMs();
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
  CVideoMountMgr& library = m_window.GetLibrary();
  int recording = -1;
  int64_t ms = 0;
  if (!TripPositionToRecording(library, group, tripMs, recording, ms)) return false;
  tarvik::CVlcWrap& player = m_window.GetPlayer();
  const int state = player.GetState();
  const bool running = state == libvlc_Playing || state == libvlc_Paused;
  if (m_iPendingRecording < 0 && !m_window.IsOpening() && running &&
      library.GetCurrentFile() == recording && player.GetLength() > 0) {
    m_window.SeekTo(ms);
    return true;
  }
  // Another recording: started as a double-click in the file list starts it (which does
  // nothing while one is still opening), then sought once it plays, since the engine forgets
  // a seek given while it opens.
  if (m_window.IsOpening()) return false;
  CTarvikEvent open(WM_FILE_DBLCLK, recording);
  QCoreApplication::sendEvent(&m_window, &open);
  if (library.GetCurrentFile() != recording) return false;
  m_iPendingRecording = -1;
  if (ms > 0) {
    m_iPendingRecording = recording;
    m_llPendingMs = ms;
    m_nPendingTicks = 0;
    m_timerPendingSeek.start();
  }
  return true;
}

void CIncidentCommands::OnPendingSeekTimer() {
  CVideoMountMgr& library = m_window.GetLibrary();
  tarvik::CVlcWrap& player = m_window.GetPlayer();
  if (library.GetCurrentFile() != m_iPendingRecording || ++m_nPendingTicks > kPendingMaxTicks) {
    // The user went elsewhere, or the recording never played.
    m_iPendingRecording = -1;
    m_timerPendingSeek.stop();
    return;
  }
  if (m_window.IsOpening() || player.GetState() != libvlc_Playing || player.GetTime() <= 0 ||
      player.GetLength() <= 0)
    return;
  m_timerPendingSeek.stop();
  m_iPendingRecording = -1;
  m_window.SeekTo(m_llPendingMs);
}

void CIncidentCommands::ShowList(int group) {
  CVideoMountMgr& library = m_window.GetLibrary();
  if (group < 0) {
    int64_t tripMs = 0;
    if (!CurrentTripPosition(group, tripMs)) group = library.GetGroups().empty() ? -1 : 0;
  }
  if (group < 0 || group >= static_cast<int>(library.GetGroups().size())) {
    m_window.MessageBox(LangStd(kTextNoFiles), LangStd(kTextOk), MsgBoxButtons::Ok,
                        MsgBoxIcon::None);
    return;
  }
  if (!m_pDialog) {
    m_pDialog = new CIncidentsDialog(&m_window);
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
  request.iRecording =
      m_iPendingRecording >= 0 ? m_iPendingRecording : m_window.GetLibrary().GetCurrentFile();
  request.llMs = CurrentRecordingMs();
  return m_pClipSaver->Save(request);
}
