// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include "app/appstrings.h"
#include "app/incidentcommands.h"
#include "app/tarvikcontrols.h"
#include "app/tarvikdlg.h"
#include "app/trackexportcommands.h"
#include "stringids.h"
#include "widgets/channelview.h"
#include "widgets/videostatic.h"

namespace {

// The seek keys' steps: an arrow moves five seconds, Shift and an arrow half a minute.
constexpr int64_t kSeekStepMs = 5000;
constexpr int64_t kSeekLongStepMs = 30000;

using W = CTarvikDlg;
using S = ShiftState;

bool HasFiles(const W& w) { return w.HasRecordings(); }

void ExportTrip(W& w, int row, TrackFormat format) {
  if (CTrackExportCommands* e = w.GetTrackExport()) e->ExportTrip(row, format);
}

void ExportRecording(W& w, TrackFormat format) {
  if (CTrackExportCommands* e = w.GetTrackExport()) e->ExportCurrentRecording(format);
}

// The channel key steps through the arrangements of the front and the other picture.
void CycleChannels(W& w) {
  if (auto* video = qobject_cast<CVideoStatic*>(w.GetControl(IDC_VIDEO)))
    video->Channels()->Cycle();
}

template <typename F>
void WithIncidents(W& w, F f) {
  if (CIncidentCommands* i = w.GetIncidentCommands()) f(*i);
}

// clang-format off
const CommandRow kCommands[] = {
  {Command::Open, "open", IDC_OPEN, 0, textid::kTipOpen, {},
   [](W& w, int) { w.OnOpen(); }, nullptr},
  {Command::PlayPause, "play-pause", IDC_PLAY, 0, textid::kTipPlayPause,
   {{{Qt::Key_Space}, {Qt::Key_Return}, {Qt::Key_Enter}}},
   [](W& w, int) { w.OnPlayPause(); }, nullptr},
  {Command::Stop, "stop", IDC_STOP, 0, textid::kTipStop, {},
   [](W& w, int) { w.OnStop(); }, nullptr},
  {Command::Faster, "faster", IDC_FAST, 0, textid::kTipFaster, {},
   [](W& w, int) { w.OnFaster(); }, nullptr},
  {Command::Slower, "slower", IDC_SLOW, 0, textid::kTipSlower, {},
   [](W& w, int) { w.OnSlower(); }, nullptr},
  {Command::Snapshot, "snapshot", IDC_SNAP, 0, textid::kSnapshot, {},
   [](W& w, int) { w.OnSnapshot(); }, nullptr},
  {Command::SaveAs, "save-as", IDC_SAVE, 0, textid::kTipSaveAs, {},
   [](W& w, int) { w.OnSaveAs(); }, nullptr},
  {Command::Delete, "delete", IDC_DEL, 0, textid::kTipDelete, {},
   [](W& w, int) { w.OnDelete(); }, nullptr},
  {Command::Unlock, "unlock", IDC_LOCK, 0, textid::kUnlockFiles, {},
   [](W& w, int) { w.OnUnlock(); }, nullptr},
  {Command::SaveKml, "save-kml", IDC_KML, textid::kSaveKml, textid::kTipKml, {},
   [](W& w, int) { w.OnSaveKml(); }, nullptr},
  {Command::Config, "config", IDC_CONF, 0, textid::kTipConfig, {},
   [](W& w, int) { w.OnConfig(); }, nullptr},
  // The map stays as it is in full-window mode.
  {Command::MapSwitch, "map", IDC_MAP_SWITCH, 0, textid::kTipMap, {},
   [](W& w, int) { w.OnMapSwitch(); }, [](const W& w) { return !w.IsFullWindow(); }},
  {Command::GsensorSwitch, "chart", IDC_GSR_SWITCH, 0, textid::kTipGsensor, {},
   [](W& w, int) { w.OnGsensorSwitch(); }, nullptr},
  {Command::AutoPlayNext, "auto-play-next", IDC_LOOP, 0, textid::kTipAutoPlayNext, {},
   [](W& w, int) { w.OnAutoPlayNext(); }, nullptr},
  {Command::Mute, "mute", IDC_MUTE, 0, textid::kTipMute, {{{Qt::Key_M}}},
   [](W& w, int) { w.ToggleMute(); }, nullptr},
  {Command::Minimize, "minimize", IDC_MINIMIZE, 0, textid::kTipMinimize, {},
   [](W& w, int) { w.OnMinimize(); }, nullptr},
  {Command::Close, "close", IDC_CLOSE, 0, textid::kTipClose, {},
   [](W& w, int) { w.OnClose(); }, nullptr},
  {Command::Maximize, "maximize", IDC_MAXIMIZE, 0, textid::kTipMaximize, {},
   [](W& w, int) { w.ToggleMaximize(); }, nullptr},
  {Command::About, "about", IDC_ABOUT, textid::kAboutMenu, textid::kTipAbout, {},
   [](W& w, int) { w.OnAbout(); }, nullptr},
  {Command::SizeSmall, "size-small", IDC_SMALL, 0, textid::kTipSmall, {},
   [](W& w, int) { w.OnWindowSize(WindowSizeKind::Small); }, nullptr},
  {Command::SizeMedium, "size-medium", IDC_MEDIUM, 0, textid::kTipMedium, {},
   [](W& w, int) { w.OnWindowSize(WindowSizeKind::Medium); }, nullptr},
  {Command::SizeLarge, "size-large", IDC_LARGE, 0, textid::kTipLarge, {},
   [](W& w, int) { w.OnWindowSize(WindowSizeKind::Large); }, nullptr},
  // Full-window mode shows a recording; with none it is not entered.
  {Command::FullWindow, "full-window", 0, 0, 0, {{{Qt::Key_F11}}},
   [](W& w, int) { w.ToggleFullWindow(); }, HasFiles},
  // Escape never closes the window; it only leaves full-window mode.
  {Command::LeaveFullWindow, "leave-full-window", 0, 0, 0, {{{Qt::Key_Escape}}},
   [](W& w, int) { if (w.IsFullWindow()) w.ToggleFullWindow(); }, nullptr},
  {Command::ReloadMap, "reload-map", 0, 0, 0, {{{Qt::Key_F5}}},
   [](W& w, int) { w.ReloadMapPage(); }, nullptr},
  {Command::SeekBack, "seek-back", 0, 0, 0, {{{Qt::Key_Left, S::Up}}},
   [](W& w, int) { w.SeekBy(-kSeekStepMs); }, nullptr},
  {Command::SeekForward, "seek-forward", 0, 0, 0, {{{Qt::Key_Right, S::Up}}},
   [](W& w, int) { w.SeekBy(kSeekStepMs); }, nullptr},
  {Command::SeekBackLong, "seek-back-long", 0, 0, 0, {{{Qt::Key_Left, S::Down}}},
   [](W& w, int) { w.SeekBy(-kSeekLongStepMs); }, nullptr},
  {Command::SeekForwardLong, "seek-forward-long", 0, 0, 0, {{{Qt::Key_Right, S::Down}}},
   [](W& w, int) { w.SeekBy(kSeekLongStepMs); }, nullptr},
  {Command::NextIncident, "next-incident", 0, 0, 0, {{{Qt::Key_N, S::Up}}},
   [](W& w, int) { WithIncidents(w, [](CIncidentCommands& i) { i.JumpToIncident(true); }); },
   nullptr},
  {Command::PreviousIncident, "previous-incident", 0, 0, 0, {{{Qt::Key_P, S::Up}}},
   [](W& w, int) { WithIncidents(w, [](CIncidentCommands& i) { i.JumpToIncident(false); }); },
   nullptr},
  // The list of the trip the menu was opened on, or of the playing trip.
  {Command::IncidentList, "incidents", 0, textid::kIncidentsMenu, 0, {{{Qt::Key_I, S::Up}}},
   [](W& w, int row) { WithIncidents(w, [row](CIncidentCommands& i) { i.ShowList(row); }); },
   nullptr},
  {Command::ClipAtPosition, "clip-at-position", 0, textid::kClipAtPosition, 0,
   {{{Qt::Key_C, S::Up}}},
   [](W& w, int) { WithIncidents(w, [](CIncidentCommands& i) { i.SaveClipAtPosition(); }); },
   nullptr},
  {Command::ExportTripGpx, "export-trip-gpx", 0, textid::kExportTripGpx, 0, {},
   [](W& w, int row) { ExportTrip(w, row, TrackFormat::Gpx); }, nullptr},
  {Command::ExportTripCsv, "export-trip-csv", 0, textid::kExportTripCsv, 0, {},
   [](W& w, int row) { ExportTrip(w, row, TrackFormat::Csv); }, nullptr},
  {Command::ExportRecordingGpx, "export-recording-gpx", 0, textid::kSaveGpx, 0, {},
   [](W& w, int) { ExportRecording(w, TrackFormat::Gpx); }, nullptr},
  {Command::ExportRecordingCsv, "export-recording-csv", 0, textid::kSaveCsv, 0, {},
   [](W& w, int) { ExportRecording(w, TrackFormat::Csv); }, nullptr},
  {Command::Help, "help", IDC_HELP, textid::kKeysAndMenus, textid::kKeysAndMenus, {{{Qt::Key_F1}}},
   [](W& w, int) { w.OnHelp(); }, nullptr},
  {Command::Channels, "channels", 0, 0, 0, {{{Qt::Key_V, S::Up}}},
   [](W& w, int) { CycleChannels(w); }, nullptr},
};
// clang-format on

static_assert(std::size(kCommands) == static_cast<size_t>(Command::Count), "one row per command");

bool Matches(const KeyBinding& binding, int key, bool shift) {
  if (binding.key == 0 || binding.key != key) return false;
  return binding.shift == ShiftState::Either || (binding.shift == ShiftState::Down) == shift;
}

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

const CommandRow& CommandRowOf(Command id) { return kCommands[static_cast<int>(id)]; }

CCommands::CCommands(CTarvikDlg& window) : m_window(window) {
  for (const CommandRow& row : kCommands) {
    Q_ASSERT(&CommandRowOf(row.id) == &row);
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(row.name));
    action->setData(-1);
    m_actions[static_cast<int>(row.id)] = action;
    connect(action, &QAction::triggered, this, [this, &row, action] {
      if (row.enabled && !row.enabled(m_window)) return;
      row.run(m_window, action->data().toInt());
    });
    if (row.control == 0) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(m_window.GetControl(row.control)))
      connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
  }
  Retranslate();
}

bool CCommands::Trigger(Command id, int row) {
  const CommandRow& command = CommandRowOf(id);
  if (command.enabled && !command.enabled(m_window)) return false;
  QAction* action = Action(id);
  action->setData(row);
  action->trigger();
  action->setData(-1);
  return true;
}

bool CCommands::HandleKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (mods != Qt::NoModifier) return false;
  const bool shift = event.modifiers() & Qt::ShiftModifier;
  for (const CommandRow& row : kCommands)
    for (const KeyBinding& binding : row.keys)
      if (Matches(binding, event.key(), shift)) {
        Trigger(row.id);
        return true;
      }
  return false;
}

void CCommands::Retranslate() {
  for (const CommandRow& row : kCommands) {
    QAction* action = Action(row.id);
    if (row.textId) action->setText(Lang(row.textId));
    if (row.tipId) action->setToolTip(Lang(row.tipId));
  }
}

// The menu's entry stands for the action on that row: it carries the action's text and runs it.
void CCommands::AddToMenu(QMenu& menu, Command id, int row) {
  QAction* entry = menu.addAction(Action(id)->text());
  entry->setToolTip(Action(id)->toolTip());
  connect(entry, &QAction::triggered, this, [this, id, row] { Trigger(id, row); });
}
