#pragma once

#include <cstddef>

struct LKeyToCommandMap;

// The program's default keys of the main window's commands, which a key not in the window's own
// key map is looked up in. The controllers and hot-keys subsystem installs its table at start-up;
// without one there is none. Main thread.
class DefaultKeyTable {
 public:
  // The table stays owned by the installer and must outlive its use; null removes it.
  static void Install(const LKeyToCommandMap* table, size_t count);
  // The installed table and its size; null (and 0) when none is installed.
  static const LKeyToCommandMap* Get(size_t* count);
};
