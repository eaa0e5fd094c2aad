// SPDX-License-Identifier: GPL-3.0-or-later
// The window's commands: one row per command in one table (commands.cpp), turned into QActions
// once. The buttons, the keys, the context menus and the tooltips all bind to those actions, so a
// new command is one new row.
#pragma once

#include <QObject>
#include <array>
#include <span>

class QAction;
class QKeyEvent;
class QMenu;
class CTarvikDlg;

enum class Command {
  Open,
  PlayPause,
  Stop,
  Faster,
  Slower,
  Snapshot,
  SaveAs,
  Delete,
  Unlock,
  SaveKml,
  Config,
  MapSwitch,
  GsensorSwitch,
  AutoPlayNext,
  Mute,
  Minimize,
  Close,
  Maximize,
  About,
  SizeSmall,
  SizeMedium,
  SizeLarge,
  FullWindow,
  LeaveFullWindow,
  ReloadMap,
  SeekBack,
  SeekForward,
  SeekBackLong,
  SeekForwardLong,
  NextIncident,
  PreviousIncident,
  IncidentList,
  ClipAtPosition,
  ExportTripGpx,
  ExportTripCsv,
  ExportRecordingGpx,
  ExportRecordingCsv,
  Help,
  Channels,
  Count
};

// Whether a key binding asks for Shift held, not held, or either.
enum class ShiftState { Either, Up, Down };

struct KeyBinding {
  int key = 0;  // Qt::Key; 0 for none
  ShiftState shift = ShiftState::Either;
};

struct CommandRow {
  Command id;
  const char* name;  // for traces and tests
  int control;       // the button that runs it (TarvikControlId); 0 for none
  unsigned textId;   // its text in menus (string id); 0 for none
  unsigned tipId;    // its control's tooltip (string id); 0 for none
  std::array<KeyBinding, 4> keys;
  // row: the list row a context menu was opened on; -1 elsewhere.
  void (*run)(CTarvikDlg& window, int row);
  bool (*enabled)(const CTarvikDlg& window);  // nullptr: always
};

// The table, in Command order.
std::span<const CommandRow> CommandTable();
const CommandRow& CommandRowOf(Command id);

class CCommands : public QObject {
 public:
  // The window must outlive the commands; its controls must exist.
  explicit CCommands(CTarvikDlg& window);

  QAction* Action(Command id) const { return m_actions[static_cast<int>(id)]; }
  // Runs a command as its button, key or menu entry would; row for the commands of a list's
  // context menu. False when it is not enabled now.
  bool Trigger(Command id, int row = -1);
  // A key pressed anywhere in the window: true when a command is bound to it (and was run).
  bool HandleKey(const QKeyEvent& event);
  // The actions' texts and the controls' tooltips in the interface language.
  void Retranslate();
  // Adds the command's action to a context menu opened on list row row (-1 for none).
  void AddToMenu(QMenu& menu, Command id, int row = -1);

 private:
  CTarvikDlg& m_window;
  std::array<QAction*, static_cast<int>(Command::Count)> m_actions{};
};
