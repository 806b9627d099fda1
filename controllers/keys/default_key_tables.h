#pragma once

#include <cstddef>

#include "gui/keys/key_to_command_map.h"

// The program's keyboard shortcuts of three windows, as {key, command} tables that
// LKeyToCommandMap::Translate reads. The Command modifier is the Ctrl key on Linux. Static data
// filled before main; any thread may read them.
struct DefaultKeyTables {
  // The main window's 32 keys (Ctrl+Y 1021, Ctrl+L 1019, ...). Ctrl+Y stands twice: a lookup by
  // key finds 1021; the later 1147 only a walk by command finds.
  static const LKeyToCommandMap* MainWindow(size_t* count);
  // The old-dictations recovery window: Ctrl+P 1001, Return 1002, Ctrl+D 1003, Ctrl+F 1004,
  // Escape 8001.
  static const LKeyToCommandMap* RecoverWindow(size_t* count);
  // The bookmark list dialog: F2 1600, Ctrl+A 2000.
  static const LKeyToCommandMap* BookmarkList(size_t* count);
};
