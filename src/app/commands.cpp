// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include "app/appstrings.h"
#include "app/fullwindowmode.h"
#include "app/helpdialog.h"
#include "app/incidentcommands.h"
#include "app/playbacksession.h"
#include "app/tarvikcontrols.h"
#include "app/tarvikdlg.h"
#include "app/trackexportcommands.h"
#include "app/windowcommands.h"
#include "app/windowimages.h"
#include "app/windowmap.h"
#include "app/windowtitle.h"
#include "core/library/videomountmgr.h"
#include "stringids.h"
#include "widgets/channelview.h"
#include "widgets/gdipbutton.h"
#include "widgets/ketratooltipctrl.h"
#include "widgets/myslidercontrol.h"
#include "widgets/pngstatic.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "widgets/videoslider.h"
#include "widgets/videostatic.h"

namespace {

// The seek keys' steps: an arrow moves five seconds, Shift and an arrow half a minute.
constexpr int64_t kSeekStepMs = 5000;
constexpr int64_t kSeekLongStepMs = 30000;

using W = CommandTargets;
using S = ShiftState;

bool HasFiles(const W& w) { return w.library.GetFileCount() != 0; }

void ExportTrip(const W& w, int row, TrackFormat format) {
  if (w.trackExport) w.trackExport->ExportTrip(row, format);
}

void ExportRecording(const W& w, TrackFormat format) {
  if (w.trackExport) w.trackExport->ExportCurrentRecording(format);
}

// The channel key steps through the arrangements of the front and the other picture.
void CycleChannels(const W& w) {
  if (auto* video = qobject_cast<CVideoStatic*>(w.controls.byId.value(IDC_VIDEO)))
    video->Channels()->Cycle();
}

template <typename F>
void WithIncidents(const W& w, F f) {
  if (w.incidents) f(*w.incidents);
}

// clang-format off
const CommandRow kCommands[] = {
  {Command::Open, "open", IDC_OPEN, 0, textid::kTipOpen, {},
   [](const W& w, int) { w.files.Open(); }, nullptr},
  {Command::PlayPause, "play-pause", IDC_PLAY, 0, textid::kTipPlayPause,
   {{{Qt::Key_Space}, {Qt::Key_Return}, {Qt::Key_Enter}}},
   [](const W& w, int) { w.session.PlayPause(); }, nullptr},
  {Command::Stop, "stop", IDC_STOP, 0, textid::kTipStop, {},
   [](const W& w, int) { w.session.Stop(); }, nullptr},
  {Command::Faster, "faster", IDC_FAST, 0, textid::kTipFaster, {},
   [](const W& w, int) { w.session.Faster(); }, nullptr},
  {Command::Slower, "slower", IDC_SLOW, 0, textid::kTipSlower, {},
   [](const W& w, int) { w.session.Slower(); }, nullptr},
  {Command::Snapshot, "snapshot", IDC_SNAP, 0, textid::kSnapshot, {},
   [](const W& w, int) { w.files.Snapshot(); }, nullptr},
  {Command::SaveAs, "save-as", IDC_SAVE, 0, textid::kTipSaveAs, {},
   [](const W& w, int) { w.files.SaveAs(); }, nullptr},
  {Command::Delete, "delete", IDC_DEL, 0, textid::kTipDelete, {},
   [](const W& w, int) { w.files.Delete(); }, nullptr},
  {Command::Unlock, "unlock", IDC_LOCK, 0, textid::kUnlockFiles, {},
   [](const W& w, int) { w.files.Unlock(); }, nullptr},
  {Command::SaveKml, "save-kml", IDC_KML, textid::kSaveKml, textid::kTipKml, {},
   [](const W& w, int) { w.files.SaveKml(); }, nullptr},
  {Command::Config, "config", IDC_CONF, 0, textid::kTipConfig, {},
   [](const W& w, int) { w.files.Config(); }, nullptr},
  // The map stays as it is in full-window mode.
  {Command::MapSwitch, "map", IDC_MAP_SWITCH, 0, textid::kTipMap, {},
   [](const W& w, int) { w.window.OnMapSwitch(); }, [](const W& w) { return !w.fullWindow.IsOn(); }},
  {Command::GsensorSwitch, "chart", IDC_GSR_SWITCH, 0, textid::kTipGsensor, {},
   [](const W& w, int) { w.window.OnGsensorSwitch(); }, nullptr},
  {Command::AutoPlayNext, "auto-play-next", IDC_LOOP, 0, textid::kTipAutoPlayNext, {},
   [](const W& w, int) { w.files.ToggleAutoPlayNext(); }, nullptr},
  {Command::Mute, "mute", IDC_MUTE, 0, textid::kTipMute, {{{Qt::Key_M}}},
   [](const W& w, int) { w.files.ToggleMute(); }, nullptr},
  {Command::Minimize, "minimize", IDC_MINIMIZE, 0, textid::kTipMinimize, {},
   [](const W& w, int) { w.window.showMinimized(); }, nullptr},
  {Command::Close, "close", IDC_CLOSE, 0, textid::kTipClose, {},
   [](const W& w, int) { QMetaObject::invokeMethod(&w.window, &QWidget::close, Qt::QueuedConnection); }, nullptr},
  {Command::Maximize, "maximize", IDC_MAXIMIZE, 0, textid::kTipMaximize, {},
   [](const W& w, int) { w.window.ToggleMaximize(); }, nullptr},
  {Command::About, "about", IDC_ABOUT, textid::kAboutMenu, textid::kTipAbout, {},
   [](const W& w, int) { w.files.About(); }, nullptr},
  {Command::SizeSmall, "size-small", IDC_SMALL, 0, textid::kTipSmall, {},
   [](const W& w, int) { w.window.OnWindowSize(WindowSizeKind::Small); }, nullptr},
  {Command::SizeMedium, "size-medium", IDC_MEDIUM, 0, textid::kTipMedium, {},
   [](const W& w, int) { w.window.OnWindowSize(WindowSizeKind::Medium); }, nullptr},
  {Command::SizeLarge, "size-large", IDC_LARGE, 0, textid::kTipLarge, {},
   [](const W& w, int) { w.window.OnWindowSize(WindowSizeKind::Large); }, nullptr},
  // Full-window mode shows a recording; with none it is not entered.
  {Command::FullWindow, "full-window", 0, 0, 0, {{{Qt::Key_F11}}},
   [](const W& w, int) { w.window.ToggleFullWindow(); }, HasFiles},
  // Escape never closes the window; it only leaves full-window mode.
  {Command::LeaveFullWindow, "leave-full-window", 0, 0, 0, {{{Qt::Key_Escape}}},
   [](const W& w, int) { if (w.fullWindow.IsOn()) w.window.ToggleFullWindow(); }, nullptr},
  {Command::ReloadMap, "reload-map", 0, 0, 0, {{{Qt::Key_F5}}},
   [](const W& w, int) { w.map.ReloadPage(); }, nullptr},
  {Command::SeekBack, "seek-back", 0, 0, 0, {{{Qt::Key_Left, S::Up}}},
   [](const W& w, int) { w.session.SeekBy(-kSeekStepMs); }, nullptr},
  {Command::SeekForward, "seek-forward", 0, 0, 0, {{{Qt::Key_Right, S::Up}}},
   [](const W& w, int) { w.session.SeekBy(kSeekStepMs); }, nullptr},
  {Command::SeekBackLong, "seek-back-long", 0, 0, 0, {{{Qt::Key_Left, S::Down}}},
   [](const W& w, int) { w.session.SeekBy(-kSeekLongStepMs); }, nullptr},
  {Command::SeekForwardLong, "seek-forward-long", 0, 0, 0, {{{Qt::Key_Right, S::Down}}},
   [](const W& w, int) { w.session.SeekBy(kSeekLongStepMs); }, nullptr},
  {Command::NextIncident, "next-incident", 0, 0, 0, {{{Qt::Key_N, S::Up}}},
   [](const W& w, int) { WithIncidents(w, [](CIncidentCommands& i) { i.JumpToIncident(true); }); },
   nullptr},
  {Command::PreviousIncident, "previous-incident", 0, 0, 0, {{{Qt::Key_P, S::Up}}},
   [](const W& w, int) { WithIncidents(w, [](CIncidentCommands& i) { i.JumpToIncident(false); }); },
   nullptr},
  // The list of the trip the menu was opened on, or of the playing trip.
  {Command::IncidentList, "incidents", 0, textid::kIncidentsMenu, 0, {{{Qt::Key_I, S::Up}}},
   [](const W& w, int row) { WithIncidents(w, [row](CIncidentCommands& i) { i.ShowList(row); }); },
   nullptr},
  {Command::ClipAtPosition, "clip-at-position", 0, textid::kClipAtPosition, 0,
   {{{Qt::Key_C, S::Up}}},
   [](const W& w, int) { WithIncidents(w, [](CIncidentCommands& i) { i.SaveClipAtPosition(); }); },
   nullptr},
  {Command::ExportTripGpx, "export-trip-gpx", 0, textid::kExportTripGpx, 0, {},
   [](const W& w, int row) { ExportTrip(w, row, TrackFormat::Gpx); }, nullptr},
  {Command::ExportTripCsv, "export-trip-csv", 0, textid::kExportTripCsv, 0, {},
   [](const W& w, int row) { ExportTrip(w, row, TrackFormat::Csv); }, nullptr},
  {Command::ExportRecordingGpx, "export-recording-gpx", 0, textid::kSaveGpx, 0, {},
   [](const W& w, int) { ExportRecording(w, TrackFormat::Gpx); }, nullptr},
  {Command::ExportRecordingCsv, "export-recording-csv", 0, textid::kSaveCsv, 0, {},
   [](const W& w, int) { ExportRecording(w, TrackFormat::Csv); }, nullptr},
  {Command::Help, "help", IDC_HELP, textid::kKeysAndMenus, textid::kKeysAndMenus, {{{Qt::Key_F1}}},
   [](const W& w, int) { w.files.Help(); }, nullptr},
  {Command::Channels, "channels", 0, 0, 0, {{{Qt::Key_V, S::Up}}},
   [](const W& w, int) { CycleChannels(w); }, nullptr},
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

CCommands::CCommands(const CommandTargets& targets) : m_targets(targets) {
  for (const CommandRow& row : kCommands) {
    Q_ASSERT(&CommandRowOf(row.id) == &row);
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(row.name));
    action->setData(-1);
    m_actions[static_cast<int>(row.id)] = action;
    connect(action, &QAction::triggered, this, [this, &row, action] {
      if (row.enabled && !row.enabled(m_targets)) return;
      row.run(m_targets, action->data().toInt());
    });
    if (row.control == 0) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(m_targets.controls.byId.value(row.control)))
      connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
  }
  // A trip's context menu, the KML button's and the title band's.
  m_targets.controls.groupList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_targets.controls.groupList, &QWidget::customContextMenuRequested, this,
          &CCommands::ShowTripMenu);
  m_targets.controls.btnKml->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_targets.controls.btnKml, &QWidget::customContextMenuRequested, this,
          &CCommands::ShowKmlMenu);
  m_targets.window.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&m_targets.window, &QWidget::customContextMenuRequested, this, &CCommands::ShowTitleMenu);
  Retranslate();
}

bool CCommands::Trigger(Command id, int row) {
  const CommandRow& command = CommandRowOf(id);
  if (command.enabled && !command.enabled(m_targets)) return false;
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
  BuildToolTips();
}

void CCommands::BuildToolTips() {
  const TarvikControls& ui = m_targets.controls;
  ui.toolTip->RemoveAllTools();
  ui.toolTip->ClearToolImages();
  using namespace textid;
  // The buttons' tips are their commands'; the volume and the speed read-out are no commands.
  std::vector<std::pair<int, unsigned>> tips = {{IDC_VOLUME, kTipVolume},
                                                {IDC_SPEED, kTipSpeedUnit}};
  for (const CommandRow& row : CommandTable())
    if (row.control != 0 && row.tipId != 0) tips.emplace_back(row.control, row.tipId);
  for (const auto& [id, text] : tips)
    ui.toolTip->AddTool(ui.byId.value(id), ToolTipWithKeys(id, Lang(text)), QRect(), id);
  for (const auto& [id, text] : tips) ui.toolTip->AddToolImage(id, 0, imageid::kToolTip);
  // The parts without a tip still say what they are.
  ui.seekSlider->setAccessibleName(Lang(kPlaybackPosition));
  ui.groupList->setAccessibleName(Lang(kTrips));
  ui.fileList->setAccessibleName(Lang(kRecordings));
  ui.videoStatic->setAccessibleName(Lang(kVideoPicture));
  ui.mapHost->setAccessibleName(Lang(kMap));
  ui.gpsStatic->UpdateAccessibleText();
}

void CCommands::ShowTripMenu(const QPoint& pos) {
  CTarvikGroupListCtrl* list = m_targets.controls.groupList;
  const QModelIndex index = list->indexAt(pos);
  if (!index.isValid()) return;
  const int row = index.row();
  QMenu menu(&m_targets.window);
  AddToMenu(menu, Command::ExportTripGpx, row);
  AddToMenu(menu, Command::ExportTripCsv, row);
  menu.addSeparator();
  AddToMenu(menu, Command::IncidentList, row);
  menu.exec(list->viewport()->mapToGlobal(pos));
}

void CCommands::ShowKmlMenu(const QPoint& pos) {
  QMenu menu(&m_targets.window);
  menu.setToolTipsVisible(true);
  for (Command id : {Command::SaveKml, Command::ExportRecordingGpx, Command::ExportRecordingCsv})
    AddToMenu(menu, id);
  menu.addSeparator();
  AddToMenu(menu, Command::ClipAtPosition);
  menu.exec(m_targets.controls.btnKml->mapToGlobal(pos));
}

// Only on the title band, and not in full-window mode.
void CCommands::ShowTitleMenu(const QPoint& pos) {
  if (m_targets.fullWindow.IsOn() || pos.y() >= CWindowTitle::kBandHeight) return;
  QMenu menu(&m_targets.window);
  AddToMenu(menu, Command::About);
  menu.exec(m_targets.window.mapToGlobal(pos));
}

// The menu's entry stands for the action on that row: it carries the action's text and runs it.
void CCommands::AddToMenu(QMenu& menu, Command id, int row) {
  QAction* entry = menu.addAction(Action(id)->text());
  entry->setToolTip(Action(id)->toolTip());
  connect(entry, &QAction::triggered, this, [this, id, row] { Trigger(id, row); });
}
