#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/appkit/menu.h"

class LMacWindow;
struct LKeyToCommandMap;

// Operations on the application's main menu (the menu bar), by command through all its menus;
// each does nothing without a main menu. Main thread only.
void MainMenuEnableCommand(int command, bool enabled);
// `commands` ends with 0.
void MainMenuEnableCommands(const int* commands, bool enabled);
void MainMenuEnableRange(int first, int last, bool enabled);
// Every command of first..last off, then `chosen` on.
void MainMenuCheckInRange(int first, int last, int chosen);
void MainMenuSetItemTitle(int command, const char* title);
// The shortcut of the table's entry for the command; nothing when the table has none.
void MainMenuSetItemShortcut(int command, const LKeyToCommandMap* table, size_t count);
void MainMenuRemoveItem(int command);
void MainMenuSetToolTip(int command, const char* text);
void MainMenuInsertBefore(int command, int beforeCommand, const char* title);
void MainMenuInsertSeparatorBefore(int command);

// The main menu's delegate: just before a menu opens it sends `menuOpeningCommand` to
// `llibWindow` (when set and the command is at least 1), so that the window can bring the menu up
// to date.
class LMainMenuDelegate : public appkit::MenuDelegate {
 public:
  void MenuNeedsUpdate(appkit::Menu& menu) override;

  LMacWindow* llibWindow = nullptr;
  int menuOpeningCommand = 0;
};
