/*
 * Writes settings through the registry's static functions and checks them by reading back, by
 * listing keys, or by looking at the preferences layer and its file underneath. The tests go from
 * single values and typed reads through secrets, key walks and deletion to migration, concurrent
 * writers and a writer killed half-way. All of them work on the same persistent store and reuse
 * key names such as "Hotkey". Tests that compare whole lists therefore hold only if no entries
 * from another test are left in it.
 */
#include "core/settings/settings_registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/settings_key.h"
#include "platform/prefs/prefs_file.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/forked_children_for_testing.h"
#include "tests/support/killed_child_for_testing.h"

using tarvel::test::ReadFileText;

namespace {

using Registry = SettingsRegistry;

std::string UserValue(const char* key, const char* name) {
  char out[Registry::kValueSize];
  return Registry::GetUserString(key, name, "<none>", out) ? out : "<none>";
}

// Walks by handing each name back as the place to continue from; the empty string starts the walk.
std::vector<std::string> SubNames(const char* prefix) {
  std::vector<std::string> names;
  char name[Registry::kValueSize] = "";
  std::string after;
  // Bounded, so that a walk that does not end shows as a wrong list rather than a hang.
  while (names.size() < 100 &&
         Registry::NextSubName(kSettingsCurrentUser, prefix, after.c_str(), name)) {
    names.push_back(name);
    after = name;
  }
  return names;
}

TEST(SettingsRegistryTest, KeyWithAndWithoutTrailingSlashIsOneEntry) {
  Registry::SetUserString("Window/", "Width", "640");
  EXPECT_EQ(UserValue("Window", "Width"), "640");
  Registry::SetUserString("Window", "Width", "800");
  EXPECT_EQ(UserValue("Window/", "Width"), "800");
  char entry[Registry::kEntryKeySize];
  Registry::BuildEntryKey("Window/", "Width", entry);
  EXPECT_STREQ(entry, "Window/Width");

  // A failed read still fills the buffer, with the default, so callers may use it without checking
  // the result.
  char out[Registry::kValueSize];
  EXPECT_FALSE(Registry::GetUserString("Window", "Height", "dflt", out));
  EXPECT_STREQ(out, "dflt");
  Registry::DeleteValue(kSettingsCurrentUser, "Window", "Width");
  EXPECT_FALSE(Registry::UserValueExists("Window", "Width"));
}

TEST(SettingsRegistryTest, LongValuesAreCutInShortBuffersOnly) {
  std::string longText(400, 'x');
  Registry::SetUserString("Big", "Text", longText.c_str());
  // The store keeps all 400 characters and the cut happens on reading: the fixed buffer gets 259
  // and a NUL, while the long reader returns the whole text.
  EXPECT_EQ(UserValue("Big", "Text"), longText.substr(0, 259));
  LLongString whole;
  EXPECT_TRUE(Registry::GetStringLong(kSettingsCurrentUser, "Big", "Text", "", whole));
  EXPECT_EQ(whole.c_str(), longText);
}

TEST(SettingsRegistryTest, TypedReadersConvertAndFallBackOnEmpty) {
  // The number at the front counts and the text after it is ignored, so "12ab" reads as 12. Empty
  // text gives the default just as a missing entry does.
  Registry::SetUserString("Numbers", "Mixed", "12ab");
  Registry::SetUserString("Numbers", "Empty", "");
  // Too large for 32 bits, so the value survives only if the 64-bit reader never goes through an
  // int.
  Registry::SetUserString("Numbers", "Wide", "-9000000000");
  Registry::SetUserString("Numbers", "Real", "2.5e1");
  EXPECT_EQ(Registry::GetUserInt("Numbers", "Mixed", 7), 12);
  EXPECT_EQ(Registry::GetUserInt("Numbers", "Empty", 7), 7);
  EXPECT_EQ(Registry::GetUserInt("Numbers", "Missing", 7), 7);
  EXPECT_EQ(Registry::GetUserInt64("Numbers", "Wide", 0), -9000000000LL);
  EXPECT_EQ(Registry::GetUserInt64("Numbers", "Empty", 5), 5);
  EXPECT_DOUBLE_EQ(Registry::GetUserDouble("Numbers", "Real", 0), 25.0);
  EXPECT_FLOAT_EQ(Registry::GetUserFloat("Numbers", "Missing", 1.5f), 1.5f);
}

TEST(SettingsRegistryTest, IntegersAreStoredAsDecimalText) {
  // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
  // would not give an int expression.
  Registry::SetUserInt("Numbers", "Negative", -2147483647 - 1);
  Registry::SetUserInt("Numbers", "Zero", 0);
  EXPECT_EQ(UserValue("Numbers", "Negative"), "-2147483648");
  EXPECT_EQ(UserValue("Numbers", "Zero"), "0");
}

TEST(SettingsRegistryTest, SecretsAreStoredScrambledUnderTheTwinName) {
  Registry::SetSecureString("Mail", "SMTPPassword", "8charsPw");
  char stored[Registry::kValueSize];
  ASSERT_TRUE(Registry::GetUserString("Mail", "__SMTPPassword", "", stored));
  // The 16 padded bytes make six base64 groups, the last one incomplete, of 4 characters each: 24,
  // with no line break yet.
  EXPECT_EQ(strlen(stored), 24u) << "8 characters and a NUL make 16 bytes";
  EXPECT_EQ(std::string(stored).find("8charsPw"), std::string::npos);
  EXPECT_FALSE(Registry::UserValueExists("Mail", "SMTPPassword"));
  char plain[Registry::kValueSize];
  Registry::GetSecureString("Mail", "SMTPPassword", plain);
  EXPECT_STREQ(plain, "8charsPw");

  // Long enough for the base64 line breaks; the short reader gives its first 259 characters.
  std::string token(300, 't');
  // A different first character makes a result that starts at the wrong place differ from the
  // token. The 300 characters are padded to 304 bytes and become 408 base64 characters before line
  // breaks. That is more than a value buffer holds, so the short reader has to unscramble the
  // whole text first and cut afterwards.
  token[0] = 'A';
  LLongString tokenText(token.c_str());
  Registry::SetSecureString("Auth", "RefreshToken", tokenText);
  LLongString back;
  Registry::GetSecureStringLong("Auth", "RefreshToken", back);
  EXPECT_EQ(back.c_str(), token);
  Registry::GetSecureString("Auth", "RefreshToken", plain);
  EXPECT_EQ(std::string(plain), token.substr(0, 259));

  // An empty secret is stored as empty text; scrambling it would have given one block, 12 base64
  // characters.
  Registry::SetSecureString("Mail", "Empty", "");
  EXPECT_EQ(UserValue("Mail", "__Empty"), "");
  Registry::GetSecureString("Mail", "Missing", plain);
  EXPECT_STREQ(plain, "");

  // Puts a plain value beside the scrambled twin stored at the start of the test, so that the
  // deletion has both to remove.
  Registry::SetUserString("Mail", "SMTPPassword", "visible");
  Registry::DeleteUserValueAndSecure("Mail", "SMTPPassword");
  EXPECT_FALSE(Registry::UserValueExists("Mail", "SMTPPassword"));
  EXPECT_FALSE(Registry::UserValueExists("Mail", "__SMTPPassword"));
}

TEST(SettingsRegistryTest, SubKeysWalkInCaseInsensitiveOrder) {
  for (const char* name : {"b", "A", "c"})
    Registry::SetUserString((std::string("Hotkey/") + name).c_str(), "Key", "1");
  Registry::SetUserString("Hotkey", "Enabled", "1");
  // Plain byte order would put "Enabled" before "b". The walk also returns "Enabled", which is a
  // value directly below the prefix and not a sub-key, unlike SubKeyNames.
  EXPECT_EQ(SubNames("Hotkey/"), (std::vector<std::string>{"A", "b", "c", "Enabled"}));
  // A name too long for a value buffer cannot be walked past when cut: it is left out.
  Registry::SetUserString(("Hotkey/" + std::string(300, 'd')).c_str(), "Key", "1");
  // The long name sorts between "c" and "Enabled", so a walk that stopped at it would lose
  // "Enabled".
  EXPECT_EQ(SubNames("Hotkey/"), (std::vector<std::string>{"A", "b", "c", "Enabled"}));

  Registry::SetUserString("HotkeyX/z", "Key", "1");
  SettingsKey parent = HotKeySettingsKey();
  // Built from its parent alone, the child stands for the first name of the walk.
  SettingsKey child(&parent);
  EXPECT_STREQ(child.name, "A") << "a sibling named HotkeyX is no sub-key";
  EXPECT_STREQ(child.path, "Hotkey/A/");
  EXPECT_TRUE(parent.HasValuesUnder("A"));
  EXPECT_FALSE(parent.HasValuesUnder("Q"));
}

// Sub-key names in one pass: the names a "/" follows, each once whatever its case; values directly
// below the prefix, empty names and keys that merely share the prefix's text are left out.
TEST(SettingsRegistryTest, SubKeyNamesListEachKeyBelowThePrefixOnce) {
  // Two values in one key must yield the name "1" once.
  Registry::SetUserString("Hotkey/1", "Key", "1");
  Registry::SetUserString("Hotkey/1", "Command", "2");
  // Only the part directly below the prefix is listed, so this gives "b"; the next entry differs
  // from it only in case and adds nothing.
  Registry::SetUserString("Hotkey/b/deeper", "Key", "1");
  Registry::SetUserString("hotkey/B", "Key", "1");
  Registry::SetUserString("Hotkey", "MaxID", "9");
  Registry::SetUserString("HotkeyX/z", "Key", "1");
  // The name between the two slashes is empty.
  Registry::SetUserString("Hotkey//", "Key", "1");
  // The trailing slash makes "marked" a key through its marker entry, although it holds no values.
  ASSERT_TRUE(Registry::CreateKeyPath(kSettingsCurrentUser, "Hotkey/marked/"));
  std::vector<std::string> names = Registry::SubKeyNames(kSettingsCurrentUser, "Hotkey/");
  // Sorting keeps the test independent of the order in which the names are returned. "B" and "b"
  // both fall between "1" and "marked", so either spelling may be the one kept.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
  EXPECT_EQ(names[0], "1");
  EXPECT_TRUE(names[1] == "B" || names[1] == "b") << names[1];
  EXPECT_EQ(names[2], "marked");
  // Every name listed is a key KeyExists finds, and the list agrees with the walk's keys.
  for (const std::string& name : names)
    EXPECT_TRUE(Registry::KeyExists(kSettingsCurrentUser, ("Hotkey/" + name + "/").c_str()))
        << name;
  EXPECT_TRUE(Registry::SubKeyNames(kSettingsCurrentUser, "Nothing/").empty());
}

TEST(SettingsRegistryTest, KeyPathsMarkersAndValueNames) {
  // Each part followed by a slash gets a marker entry that holds the part's own name; "Last" has
  // no slash after it and gets none. The leading slash is dropped, but the doubled one stays in
  // the entry's key.
  EXPECT_TRUE(Registry::CreateKeyPath(kSettingsCurrentUser, "/Hotkey//7/Last"));
  EXPECT_EQ(UserValue("Hotkey", ""), "Hotkey") << "marker entry Hotkey/";
  EXPECT_EQ(UserValue("Hotkey//7", ""), "7");
  EXPECT_FALSE(Registry::ValueExists(kSettingsCurrentUser, "Hotkey//7/Last/"));
  EXPECT_TRUE(Registry::KeyExists(kSettingsCurrentUser, "hotkey"));
  // A key must match a whole part of the path, so the beginning of "Hotkey" is not enough.
  EXPECT_FALSE(Registry::KeyExists(kSettingsCurrentUser, "Hot"));

  Registry::SetUserString("Pedal/1", "Left", "a");
  Registry::SetUserString("Pedal/1", "Right", "b");
  Registry::SetUserString("Pedal/1/Deeper", "X", "c");
  EXPECT_TRUE(Registry::CreateKeyPath(kSettingsCurrentUser, "Pedal/1/Deeper/"));
  std::vector<std::string> names;
  char name[Registry::kValueSize];
  // Indexes count up from 0 until the call reports that there are no more names.
  for (int index = 0; Registry::EnumValueNames(kSettingsCurrentUser, name, index, "Pedal", "1");
       ++index)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Deeper", "Left", "Right"}))
      << "a sub-key counts through its marker entry, its values below do not";

  char last[Registry::kValueSize];
  // The trailing slash does not count as an empty last part.
  Registry::LastKeyComponent("Hotkey/7/", last);
  EXPECT_STREQ(last, "7");
}

TEST(SettingsRegistryTest, DeleteKeyTreeSparesKeysThatMerelyShareThePrefix) {
  EXPECT_TRUE(Registry::CreateKeyPath(kSettingsCurrentUser, "Hotkey/1/"));
  Registry::SetUserString("Hotkey/1", "Key", "12");
  // Written in lower case to show that the deletion ignores case.
  Registry::SetUserString("hotkey", "Enabled", "1");
  Registry::SetUserString("HotkeyX", "Key", "3");
  Registry::DeleteKeyTree(kSettingsCurrentUser, "Hotkey");
  // Lists the whole domain instead of probing single keys, so a marker entry left behind would
  // show up too.
  std::vector<std::string> left =
      prefs::CopyKeyList(prefs::kApplicationDomain, prefs::User::kCurrent);
  EXPECT_EQ(left, (std::vector<std::string>{"HotkeyX/Key"}));
}

TEST(SettingsRegistryTest, OtherProgramsHaveTheirOwnLowerCaseDomain) {
  // The program's name goes into the domain in lower case, and the value must not appear in this
  // program's own settings.
  Registry::SetOtherAppUserString("Scribe", "Settings", "Path", "/x");
  std::string value;
  EXPECT_TRUE(
      prefs::CopyValue("Settings/Path", "com.orvanto.scribe", prefs::User::kCurrent, &value));
  EXPECT_EQ(value, "/x");
  EXPECT_FALSE(Registry::UserValueExists("Settings", "Path"));
}

TEST(SettingsRegistryTest, MigrationRecordsItselfOnce) {
  Registry::MigrateLegacyOnce();
  EXPECT_EQ(UserValue("Settings", "MigratedFromLegacyAppSettingsID"), "1");
  // A marker of "0" counts as not yet migrated, so the next call sets it to "1" again. The "7"
  // further down survives, which shows that a nonzero marker is not rewritten.
  Registry::SetUserString("Settings", "MigratedFromLegacyAppSettingsID", "0");
  Registry::MigrateLegacyOnce();
  EXPECT_EQ(UserValue("Settings", "MigratedFromLegacyAppSettingsID"), "1");
  Registry::SetUserString("Settings", "MigratedFromLegacyAppSettingsID", "7");
  Registry::MigrateLegacyOnce();
  EXPECT_EQ(UserValue("Settings", "MigratedFromLegacyAppSettingsID"), "7");
}

// Each child writes 20 entries of its own, so 40 new ones must stand beside the earlier one. A
// writer that saved a copy loaded before the other's change would drop some of them.
TEST(SettingsRegistryTest, TwoProcessesWritingAtOnceKeepBothChanges) {
  constexpr int kKeysPerProcess = 20;
  Registry::SetUserString("Before", "Value", "kept");
  ForkedChildrenForTesting children;
  for (int child = 0; child < 2; ++child) {
    // The lambda can use kKeysPerProcess without capturing it because it is a constant expression.
    children.Fork(child, nullptr, [](int index) {
      for (int i = 0; i < kKeysPerProcess; ++i) {
        std::string key = "Child" + std::to_string(index);
        Registry::SetUserString(key.c_str(), std::to_string(i).c_str(), "v");
      }
      return true;
    });
  }
  ASSERT_TRUE(children.RunAll());
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kKeysPerProcess; ++i) {
      std::string key = "Child" + std::to_string(child);
      EXPECT_EQ(UserValue(key.c_str(), std::to_string(i).c_str()), "v") << key << "/" << i;
    }
  }
  EXPECT_EQ(UserValue("Before", "Value"), "kept");
}

TEST(SettingsRegistryTest, KillDuringAWriteLeavesTheOldFileWhole) {
  // Fifty entries give the file enough content for a partly written replacement to be noticed.
  for (int i = 0; i < 50; ++i)
    Registry::SetUserString("Old", std::to_string(i).c_str(), "value of some length");
  const std::string path = prefs::DomainFilePath(prefs::kApplicationDomain);
  const std::string before = ReadFileText(path);
  ASSERT_FALSE(before.empty());

  // The first function installs the hook that stops the writer in mid-write, and the second starts
  // the write that is to be killed there.
  ASSERT_TRUE(tarvel::test::KillDuringForTesting(
      [] { return prefs::SetMidWriteHookForTesting(tarvel::test::StopHereToBeKilled); },
      [] { Registry::SetUserString("New", "Value", "never complete"); }))
      << "the child reached the middle of its write";

  EXPECT_EQ(ReadFileText(path), before);
  EXPECT_FALSE(Registry::UserValueExists("New", "Value"));
  EXPECT_EQ(UserValue("Old", "49"), "value of some length");
  // The killed writer left its hidden temporary file. Once that is older than a minute the next
  // write removes it; the stale lock of the killed writer is gone with it: writing goes on.
  const std::string folder = path.substr(0, path.rfind('/'));
  // A temporary file is named with a dot, the settings file's name, another dot and a varying
  // rest, so it is found by that beginning.
  const std::string tempPrefix = "." + path.substr(folder.size() + 1) + ".";
  std::vector<std::string> temps;
  for (const std::string& name : tarvel::test::FolderEntries(folder)) {
    if (name.compare(0, tempPrefix.size(), tempPrefix) == 0)
      temps.push_back(folder + "/" + name);
  }
  ASSERT_EQ(temps.size(), 1u);
  // Moves both the access and the modification time back 120 seconds, past the one-minute limit,
  // so the test need not wait.
  const timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, temps[0].c_str(), old, 0), 0);
  Registry::SetUserString("After", "Value", "written");
  // Looks at the file itself, where an entry is one line of key, equals sign and value.
  EXPECT_NE(ReadFileText(path).find("After/Value=written\n"), std::string::npos);
  EXPECT_NE(access(temps[0].c_str(), F_OK), 0) << "the stale temporary file is removed";
}

}  // namespace
