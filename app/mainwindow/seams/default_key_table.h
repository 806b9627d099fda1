#pragma once

#include <cstddef>

struct LKeyToCommandMap;

// The windows that take their keyboard shortcuts from an installed table.
enum class KeyTableWindow { kMainWindow, kRecoverWindow, kBookmarkList };

// The program's default keys of the windows' commands: the main window's key map (which its menu
// bar, toolbars, tooltips and key-down read), the recover window's and the Bookmarks dialog's.
// The controllers and hot-keys subsystem installs its tables at start-up; without them there are
// none. Main thread.
class DefaultKeyTable {
 public:
  // The table stays owned by the installer and must outlive its use; null removes it.
  static void Install(KeyTableWindow window, const LKeyToCommandMap* table, size_t count);
  // The installed table and its size; null (and 0) when none is installed.
  static const LKeyToCommandMap* Get(KeyTableWindow window, size_t* count);

  // The main window's table.
  static void Install(const LKeyToCommandMap* table, size_t count) {
    Install(KeyTableWindow::kMainWindow, table, count);
  }
  static const LKeyToCommandMap* Get(size_t* count) {
    return Get(KeyTableWindow::kMainWindow, count);
  }
};
