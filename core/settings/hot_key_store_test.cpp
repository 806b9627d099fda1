#include "core/settings/hot_key_store.h"

#include <gtest/gtest.h>

#include "core/settings/settings_registry.h"

namespace {

TEST(HotKeyStoreTest, FindByCommandWalksExistingEntriesBelowMaxId) {
  EXPECT_EQ(HotKeyStore::FindByCommand(3), 0u) << "no store";
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "4");
  SettingsRegistry::SetUserString("Hotkey/1", "Command", "3");
  SettingsRegistry::SetUserString("Hotkey/1", "Key", "65601");
  SettingsRegistry::SetUserString("Hotkey/2", "Command", "3");
  SettingsRegistry::SetUserString("Hotkey/2", "Key", "99");
  SettingsRegistry::SetUserString("Hotkey/5", "Command", "9");  // at or above MaxID
  SettingsRegistry::SetUserString("Hotkey/5", "Key", "7");
  EXPECT_EQ(HotKeyStore::FindByCommand(3), 65601u) << "the first entry in index order";
  EXPECT_EQ(HotKeyStore::FindByCommand(9), 0u);
  EXPECT_EQ(HotKeyStore::FindByCommand(0), 0u) << "a missing Command is no command 0";
  // Entries 1 and 2 exist: they are the first and second.
  EXPECT_EQ(4, HotKeyStore::MaxId());
  EXPECT_EQ(65601u, HotKeyStore::GetKeyAt(0));
  EXPECT_EQ(99u, HotKeyStore::GetKeyAt(1));
  EXPECT_EQ(0u, HotKeyStore::GetKeyAt(2));
}

TEST(HotKeyStoreTest, GetCommandAtCountsExistingEntriesOnly) {
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "5");
  SettingsRegistry::SetUserString("Hotkey/1", "Command", "28");
  SettingsRegistry::SetUserString("Hotkey/3", "Key", "99");  // no "Command"
  EXPECT_EQ(28u, HotKeyStore::GetCommandAt(0));
  EXPECT_EQ(0u, HotKeyStore::GetCommandAt(1)) << "an entry without a command";
  EXPECT_EQ(0xFFFFFFFFu, HotKeyStore::GetCommandAt(2)) << "no third entry";
}

}  // namespace
