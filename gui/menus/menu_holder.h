#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace appkit {
class Menu;
}
class LWindow;
struct LKeyToCommandMap;

// One row of a menu description table (LMenu::BuildFromTable), read in order:
//   command >= 1, title   an item
//   command < -1, title   an item with command -command and no image
//   command -1, title     the start of a submenu with that title; the rows that follow fill it
//   command -1, no title  the end of the current submenu
//   command 0, no title   a separator
// anything else is skipped. `imageId` names an image resource by its decimal id (below 1: none).
struct LMenuTableRow {
  int32_t command;
  const char* title;
  int32_t imageId;
};

// A menu bound to its window: the holder through which dialogs and windows build and change their
// menus. The menu's owner window (which receives its commands) is stored with the menu. A holder
// may carry an accelerator table whose entries give items their shortcuts (LPopupMenu). Main
// thread only.
struct LMenu {
  std::shared_ptr<appkit::Menu> menu;
  LWindow* window = nullptr;
  const LKeyToCommandMap* keys = nullptr;
  size_t keyCount = 0;

  // A new menu with the title, owned by the window.
  void Create(LWindow* owner, const char* title);
  void Release();

  // An item; a key other than 0 becomes its shortcut.
  void AddItemWithShortcut(int command, const char* title, uint32_t key);
  // An item; the holder's accelerator-table entry for the command gives its shortcut.
  void AddItem(int command, const char* title);
  void AddSeparator();
  void AddSubmenu(const LMenu& submenu, const char* title);
  void CheckItemSimple(int command, bool state);
  void CheckItemOn(int command);
  void EnableItem(int command, bool enabled);
  // `commands` ends with 0.
  void EnableCommands(const int* commands, bool enabled);
  // Every command in first..last off except `selected`, which is on.
  void CheckRadioRange(int first, int last, int selected);
  // With `replace`, when this menu has a submenu with the title, copies of its items are
  // appended to `other` and the old submenu is removed; then `other` becomes the submenu with the
  // title.
  void MergeSubmenu(const LMenu& other, const char* title, bool replace);
  // "Help" on the main menu: the application's help menu when there is one; else this menu when
  // its title equals the title; else its submenu with that title (null when none).
  appkit::Menu* FindHelpMenu(const char* title) const;

  // An item made from a description row: the user's hot key for the command when hot keys are on
  // and the window's hot-key lookup has one; else the first accelerator-table entry for the
  // command; else a plain item, with the image resource named by `imageId` when it is positive.
  void AddTableItem(LWindow* owner,
                    appkit::Menu* into,
                    int command,
                    const char* title,
                    const LKeyToCommandMap* table,
                    size_t tableCount,
                    int imageId);
  // Builds a menu tree from the table (LMenuTableRow). Building a top-level submenu again replaces
  // the one of that title.
  void BuildFromTable(LWindow* owner,
                      const LMenuTableRow* rows,
                      size_t count,
                      const LKeyToCommandMap* table,
                      size_t tableCount);
};

// A pop-up menu: a menu holder with the accelerator table used for its shortcuts.
struct LPopupMenu : LMenu {
  LPopupMenu() = default;
  LPopupMenu(const LKeyToCommandMap* table, size_t count) {
    keys = table;
    keyCount = count;
  }
};
