#include "app/shell/later_shell_parts.h"

#include <gtest/gtest.h>

#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "tests/support/recording_program_for_testing.h"

namespace {

using tarvel::test::RecordingProgram;

constexpr int kPlayHotKeyCommand = 2;
constexpr uint32_t kF9 = 0x65000000;

// A fresh installation has the default hot keys (F9 plays) and the dictation types before the
// first window shows; a later start leaves the user's hot keys and the type choice alone.
TEST(LaterShellPartsTest, TheFirstStartWritesTheDefaultHotKeysAndALaterStartNothing) {
  RecordingProgram xdgMime("xdg-mime");
  ASSERT_EQ(HotKeyStore::MaxId(), 0);
  EXPECT_TRUE(RunFirstRunSetup());
  EXPECT_EQ(HotKeyStore::FindByCommand(kPlayHotKeyCommand), kF9);
  EXPECT_GT(HotKeyStore::MaxId(), 0);
  EXPECT_NE(xdgMime.WaitForArguments().find("audio/x-tarvel-dct"), std::string::npos);

  // After the first window: "FirstRun" is "1"; hot keys the user deleted stay deleted.
  SettingsRegistry::SetUserString("Settings", "FirstRun", "1");
  SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, "Hotkey");
  xdgMime.Clear();
  EXPECT_TRUE(RunFirstRunSetup());
  EXPECT_EQ(HotKeyStore::MaxId(), 0);
  EXPECT_EQ(xdgMime.WaitForArguments(200), "");
}

}  // namespace
