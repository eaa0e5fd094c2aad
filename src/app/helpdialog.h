// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the window and what its right-click menus and pointer gestures do, in the
// interface language: one table that the help box (F1, the "?" in the title band) lists and
// that the buttons' tooltips take their key names from.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <span>

class QLabel;

struct KeyHelpRow {
  int keys[3];      // Qt::Key values, 0 ends the list early
  bool shift;       // the same with Shift held: written "Shift+key" after the plain keys
  int control;      // the button that does the same (TarvikControlId), 0 for none
  unsigned textId;  // what it does
};

// The window's keys in the order the help box lists them.
std::span<const KeyHelpRow> KeyHelpRows();

// A key's name as the interface language writes it ("Space", "Leertaste" in German when Qt's
// own translations are loaded).
QString KeyName(int key);
// The key names of a row: "Space, Enter"; "Left, Right" followed by the Shift forms.
QString KeyNames(const KeyHelpRow& row);
// The help box's own key (F1), for the "?" button's tooltip.
QString HelpKeyName();
// A button's tooltip with the keys that do the same: "Play / pause (Space, Enter)"; the tip as
// it is when no key does.
QString ToolTipWithKeys(int control, const QString& tip);

// The help box's rows: the keys and what each does, then the right-click menus and the
// pointer's gestures. Each entry is {where / which keys, what it does}.
QList<QStringList> HelpEntries();

class CHelpDialog : public QDialog {
 public:
  explicit CHelpDialog(QWidget* parent = nullptr);
  // The texts again (the interface language changed).
  void Retranslate();
  QString GetText() const;

  static constexpr unsigned kIdCaption = 633;  // "Keys and menus", also the "?" button's tip
  // The map route's tooltip: what a click on it does.
  static constexpr unsigned kIdRouteTip = 655;
  static constexpr unsigned kIdKeysHeading = 636;
  static constexpr unsigned kIdMouseHeading = 637;
  static constexpr unsigned kIdClose = 336;

 private:
  QLabel* m_pText = nullptr;
  class QPushButton* m_pClose = nullptr;
};
