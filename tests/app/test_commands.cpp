// SPDX-License-Identifier: GPL-3.0-or-later
// The table of commands: every key runs one command, every button of the window runs its
// command through the command's action, and commands run by id honour when they are enabled.
#include <QAction>
#include <QTest>
#include <set>

#include "app/commands.h"
#include "widgets/gdipbutton.h"
#include "windowtestutil.h"

using namespace windowtest;

namespace {

TEST(Commands, EachKeyRunsOneCommand) {
  // A key with Shift either way stands for both of the other two.
  std::set<std::pair<int, bool>> taken;
  for (const CommandRow& row : CommandTable()) {
    EXPECT_EQ(&CommandRowOf(row.id), &row) << row.name;
    for (const KeyBinding& binding : row.keys) {
      if (binding.key == 0) continue;
      for (bool shift : {false, true}) {
        if (binding.shift != ShiftState::Either && (binding.shift == ShiftState::Down) != shift)
          continue;
        EXPECT_TRUE(taken.insert({binding.key, shift}).second)
            << row.name << " takes key " << binding.key << " already bound";
      }
    }
  }
}

TEST(Commands, EveryButtonRunsItsCommand) {
  auto w = MakeWindow();
  std::set<int> bound;
  for (const CommandRow& row : CommandTable())
    if (row.control != 0) bound.insert(row.control);
  // The flip button is never shown.
  for (auto it = w->findChildren<CGdipButton*>(); QWidget * button : it) {
    const int id = button->objectName().toInt();
    if (id == IDC_FLIP) continue;
    EXPECT_TRUE(bound.count(id)) << "button " << id << " runs no command";
  }

  // A click reaches the command's action.
  int triggered = 0;
  QObject::connect(CTarvikDlgTestAccess::GetCommands(*w)->Action(Command::GsensorSwitch),
                   &QAction::triggered, [&] { ++triggered; });
  const bool chart = CTarvikDlgTestAccess::IsGsensorEnabled(*w);
  static_cast<CGdipButton*>(w->GetControl(IDC_GSR_SWITCH))->click();
  EXPECT_EQ(triggered, 1);
  EXPECT_NE(CTarvikDlgTestAccess::IsGsensorEnabled(*w), chart);
  CTarvikDlgTestAccess::GetCommands(*w)->Trigger(Command::GsensorSwitch);
  EXPECT_EQ(CTarvikDlgTestAccess::IsGsensorEnabled(*w), chart);
}

TEST(Commands, CommandsRunByIdKeepTheirConditions) {
  auto w = MakeWindow();
  // No recordings: no full-window mode, and Escape outside it changes nothing.
  EXPECT_FALSE(CTarvikDlgTestAccess::GetCommands(*w)->Trigger(Command::FullWindow));
  EXPECT_FALSE(CTarvikDlgTestAccess::IsFullWindow(*w));
  EXPECT_TRUE(CTarvikDlgTestAccess::GetCommands(*w)->Trigger(Command::LeaveFullWindow));
  EXPECT_FALSE(CTarvikDlgTestAccess::IsFullWindow(*w));
  // The mute command flips the button's picture, by a click as by the key.
  auto* mute = static_cast<CGdipButton*>(w->GetControl(IDC_MUTE));
  mute->click();
  EXPECT_TRUE(mute->IsAlternateShown());
  CTarvikDlgTestAccess::GetCommands(*w)->Trigger(Command::Mute);
  EXPECT_FALSE(mute->IsAlternateShown());
}

}  // namespace
