#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/keys/key.h"

class LMacWindow;

// A window's accelerator table: keys and the commands they send. Windows pass their own static
// tables.
struct LKeyToCommandMap {
  LKey key;
  uint32_t command;

  // Sends the command of the first entry whose code equals the key's; otherwise the built-in
  // shortcuts (settings, hide, minimise, quit, close, help, Delete and Command-Delete through
  // each other's entries, Escape only in modal panels). True when the key was handled.
  static bool Translate(LMacWindow* window,
                        const LKey& key,
                        const LKeyToCommandMap* table,
                        size_t count);
};
