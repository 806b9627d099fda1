/*
 * Checks the command-to-index table entry by entry, then the lookup of a stored key through that
 * index. The first test needs no settings; the second writes hot keys into the user's settings and
 * reads them back through UserHotKeyOfCommand.
 */
#include "app/mainwindow/chrome/hot_key_index.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "gui/keys/key.h"
#include "platform/appkit/key_codes.h"

namespace {

TEST(HotKeyIndexTest, CommandsMapToTheIndexesOfTheSameActions) {
  struct Case {
    uint32_t command;
    uint32_t index;
  };
  const Case cases[] = {
      {1024, 15},
      {1054, 2},
      {1055, 8},
      {1056, 9},
      {1057, 24},
      {1058, 10},
      {1059, 3},
      {1060, 4},
      {1061, 6},
      {1062, 7},
      {1063, 5},
      {1095, 16},
      {1096, 18},
      {1097, 19},
      {1098, 17},
      {1108, 11},
      {1109, 12},
      {1110, 13},
      {1111, 14},
      {1112, 33},
      // The notes field's edit and insert commands, neighbours and strangers: no index.
      {1099, kNoHotKeyIndex},
      {1102, kNoHotKeyIndex},
      {1103, kNoHotKeyIndex},
      {1107, kNoHotKeyIndex},
      {1053, kNoHotKeyIndex},
      {1064, kNoHotKeyIndex},
      {1113, kNoHotKeyIndex},
      {0, kNoHotKeyIndex},
      {2, kNoHotKeyIndex},
      {0xFFFFFFFF, kNoHotKeyIndex},
  };
  // The command is printed on failure, since the loop gives each case the same source line.
  for (const Case& c : cases)
    EXPECT_EQ(HotKeyIndexOfCommand(c.command), c.index) << c.command;
}

TEST(HotKeyIndexTest, UserHotKeyIsTheStoredKeyOfTheCommandsIndex) {
  // The virtual key sits in the upper part of the key code, so F9 without modifiers is just the
  // shifted value.
  const uint32_t f9 = static_cast<uint32_t>(appkit::kKeyF9) << kKeyVirtualKeyShift;
  // Two entries, 0 and 1. Command 1054 has index 2 and finds F9 in the second; 1059 has index 3,
  // whose entry holds no key, and so gives 0.
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "2");
  SettingsRegistry::SetUserString("Hotkey/0", "Command", "3");  // stop, no key
  SettingsRegistry::SetUserString("Hotkey/1", "Command", "2");  // play on F9
  SettingsRegistry::SetUserString("Hotkey/1", "Key", std::to_string(f9).c_str());
  EXPECT_EQ(UserHotKeyOfCommand(1054), f9);
  EXPECT_EQ(UserHotKeyOfCommand(1059), 0u);
  EXPECT_EQ(UserHotKeyOfCommand(1060), 0u);  // index 4: not stored
  EXPECT_EQ(UserHotKeyOfCommand(1099), 0u);  // no index
}

}  // namespace
