#pragma once

#include <cstddef>

struct LKeyToCommandMap;

// What the main window does to the items of its menu bar (the process-wide main menu) after it
// was built: enabling, check marks, titles, shortcuts, tool tips, removing and inserting items.
// "By command" means every item with that command in all menus of the bar unless said otherwise.
// Each does nothing without a main menu or without the item. Main thread only.
class MainMenuOperations {
 public:
  static void EnableCommand(int command, bool enabled);
  // `commands` ends with 0.
  static void EnableCommands(const int* commands, bool enabled);
  // Every command from first to last.
  static void EnableRange(int first, int last, bool enabled);
  // The check mark of the first item with the command.
  static void CheckCommand(int command, bool checked);
  // Every command of first..last unchecked, then `checked` checked.
  static void CheckInRange(int first, int last, int checked);
  // The check mark of every item with the command, in whichever submenu it is.
  static void CheckCommandInSubmenus(int command, bool checked);
  static void SetTitle(int command, const char* title);
  // The title and the shortcut of the command's entry in the key map (none: the shortcut stays).
  static void SetTitleAndShortcut(int command,
                                  const char* title,
                                  const LKeyToCommandMap* keys,
                                  size_t keyCount);
  static void SetToolTip(int command, const char* text);
  static void Remove(int command);
  // A new item in the menu of the first item with `beforeCommand`, just before it.
  static void InsertBefore(int command, int beforeCommand, const char* title);
  // A new item just after the first item with `afterCommand`, in its menu.
  static void InsertAfter(int command, int afterCommand, const char* title);
  static void InsertSeparatorBefore(int beforeCommand);
  // The same, the separator carrying its own command (so that it can be removed by it).
  static void InsertSeparatorBefore(int beforeCommand, int separatorCommand);
  // Whether the first item with the command is enabled; false when there is none.
  static bool IsEnabled(int command);
};
