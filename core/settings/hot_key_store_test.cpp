/*
 * Exercises HotKeyStore end to end: each test seeds "Hotkey" settings, directly through
 * SettingsRegistry or with HotKeyStore::Write, then checks what the lookups and the index
 * allocator report. The settings are shared state, and only the table-driven test clears them
 * itself, so the others rely on starting without leftover entries. Most expectations turn on
 * "MaxID", which decides which of the stored entries count.
 */
#include "core/settings/hot_key_store.h"

#include <gtest/gtest.h>

#include <initializer_list>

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
  // Indexes 0 and 3 lie below "MaxID" but have no key, so the walk must pass over them instead of
  // reading them as command 0.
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
  // The "Key" value alone makes entry 3 exist, so it takes the second place and reports 0, not all
  // ones.
  SettingsRegistry::SetUserString("Hotkey/3", "Key", "99");  // no "Command"
  EXPECT_EQ(28u, HotKeyStore::GetCommandAt(0));
  EXPECT_EQ(0u, HotKeyStore::GetCommandAt(1)) << "an entry without a command";
  EXPECT_EQ(0xFFFFFFFFu, HotKeyStore::GetCommandAt(2)) << "no third entry";
}

// Writes entries with the given indexes (command = index, key = 100 + index) and "MaxID".
void WriteEntries(std::initializer_list<int> indexes, const char* maxId) {
  // A null `maxId` leaves the value missing, which differs from storing "0".
  if (maxId)
    SettingsRegistry::SetUserString("Hotkey", "MaxID", maxId);
  for (int index : indexes)
    HotKeyStore::Write(index, index, 100u + static_cast<uint32_t>(index));
}

TEST(HotKeyStoreTest, NewEntryIndexFillsTheFirstGapElseGrowsMaxId) {
  WriteEntries({0, 1, 3, 4}, "5");
  EXPECT_EQ(2, HotKeyStore::NewEntryIndex());
  EXPECT_EQ(5, HotKeyStore::MaxId()) << "a gap leaves MaxID alone";
  // With the gap filled, 0 to 4 are all taken, so the next call must return 5 and store 6.
  HotKeyStore::Write(2, 2, 102);
  EXPECT_EQ(5, HotKeyStore::NewEntryIndex());
  EXPECT_EQ(6, HotKeyStore::MaxId());
}

TEST(HotKeyStoreTest, AnOutOfRangeMaxIdGivesANewEntryAnIndexThatTheWalkFinds) {
  struct Case {
    const char* storedMaxId;
    int newIndex;
    const char* maxIdAfter;
  };
  const Case cases[] = {
      {"2147483647", 2, "2147483647"},                      // a gap below it: left alone
      {"2147483648", 2, "2147483648"},                      // past an int
      {"99999999999999999999", 2, "99999999999999999999"},  // past a long
      {"-1", 0, "1"},                                       // no entry counts: 0 is taken again
      {"-2147483649", 0, "1"},
  };
  for (const Case& c : cases) {
    // Without this the entry written by the previous case would fill index 2, and the next case
    // would get 3.
    SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, "Hotkey");
    WriteEntries({0, 1}, c.storedMaxId);
    const int index = HotKeyStore::NewEntryIndex();
    EXPECT_EQ(c.newIndex, index) << c.storedMaxId;
    char maxId[SettingsRegistry::kValueSize] = {};
    // The stored text is compared because MaxId() caps large numbers and would hide a rewritten
    // value.
    SettingsRegistry::GetString(kSettingsCurrentUser, "Hotkey", "MaxID", "", maxId);
    EXPECT_STREQ(c.maxIdAfter, maxId) << c.storedMaxId;
    // The seeded keys are 100 and 101, so 109 can only be found through the new entry.
    HotKeyStore::Write(index, 9, 109);
    EXPECT_TRUE(HotKeyStore::IsKeyUsed(109)) << c.storedMaxId << ": the new entry is listed";
  }
}

TEST(HotKeyStoreTest, AHugeMaxIdCostsOnlyTheEntriesThatExist) {
  // A walk index by index up to MaxID took hours here.
  WriteEntries({1, 10, 2}, "2000000000");
  SettingsRegistry::SetUserString("Hotkey/012", "Key", "7");  // not an entry's name
  // By number the entries are 1, 2, 10 with keys 101, 102, 110; sorted by name, 10 would come
  // second and give 110.
  EXPECT_EQ(102u, HotKeyStore::GetKeyAt(1)) << "index order, not name order";
  EXPECT_EQ(110u, HotKeyStore::GetKeyAt(2));
  EXPECT_EQ(0u, HotKeyStore::GetKeyAt(3));
  EXPECT_FALSE(HotKeyStore::IsKeyUsed(7));
  EXPECT_EQ(0, HotKeyStore::NewEntryIndex());
}

TEST(HotKeyStoreTest, MissingMaxIdCountsAsZero) {
  WriteEntries({0, 1}, nullptr);  // entries, but no MaxID: none of them counts
  EXPECT_FALSE(HotKeyStore::IsKeyUsed(100));
  // Index 0 is handed out although entry 0 is stored, since nothing lies below a "MaxID" of 0.
  EXPECT_EQ(0, HotKeyStore::NewEntryIndex());
  EXPECT_EQ(1, HotKeyStore::MaxId());
}

TEST(HotKeyStoreTest, KeyAndCommandQueriesSkipDeletedEntries) {
  WriteEntries({0, 2}, "3");
  HotKeyStore::Write(1, 7, 0);  // a command without a key
  EXPECT_TRUE(HotKeyStore::IsKeyUsed(102));
  EXPECT_FALSE(HotKeyStore::IsKeyUsed(101));
  EXPECT_TRUE(HotKeyStore::HasCommand(2));
  EXPECT_FALSE(HotKeyStore::HasCommand(7)) << "its key is 0";
  HotKeyStore::Delete(2);
  EXPECT_FALSE(HotKeyStore::IsKeyUsed(102));
  EXPECT_FALSE(HotKeyStore::HasCommand(2));
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "Hotkey/2"))
      << "nothing of the entry is left";
  EXPECT_TRUE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "Hotkey/0"));
  // Entry 1 still exists despite its key of 0, so the first free index is the deleted 2.
  EXPECT_EQ(2, HotKeyStore::NewEntryIndex());
}

}  // namespace
