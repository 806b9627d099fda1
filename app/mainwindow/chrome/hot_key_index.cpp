#include "app/mainwindow/chrome/hot_key_index.h"

#include "core/settings/hot_key_store.h"

namespace {

struct CommandHotKey {
  uint32_t command;
  uint32_t index;
};

// The main window's commands whose actions a hot key also runs. The notes field's edit and insert
// commands (1099 to 1107) have no hot key.
constexpr CommandHotKey kCommandHotKeys[] = {
    {1024, 15}, {1054, 2},  {1055, 8},  {1056, 9},  {1057, 24}, {1058, 10}, {1059, 3},
    {1060, 4},  {1061, 6},  {1062, 7},  {1063, 5},  {1095, 16}, {1096, 18}, {1097, 19},
    {1098, 17}, {1108, 11}, {1109, 12}, {1110, 13}, {1111, 14}, {1112, 33},
};

}  // namespace

uint32_t HotKeyIndexOfCommand(uint32_t command) {
  for (const CommandHotKey& entry : kCommandHotKeys)
    if (entry.command == command)
      return entry.index;
  return kNoHotKeyIndex;
}

uint32_t UserHotKeyOfCommand(uint32_t command) {
  const uint32_t index = HotKeyIndexOfCommand(command);
  return index == kNoHotKeyIndex ? 0 : HotKeyStore::FindByCommand(static_cast<int>(index));
}
