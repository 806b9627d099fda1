#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/keys/hot_key_dispatch.h"
#include "gui/keys/key.h"
#include "tests/support/recording_hot_keys_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The stored hot keys registered for a window while xlogo, another client, has the focus.
TEST(X11StoredHotKeysTest, AStoredKeyPressedElsewhereReachesTheWindowWithItsId) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const pid_t xlogo = tarvel::test::StartProgram({"xlogo"});
  std::string id;
  ASSERT_TRUE(RunLoopUntil([&] {
    id = RunProgram({"xdotool", "search", "--class", "xlogo"}).output;
    return !id.empty();
  }));
  ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", id.substr(0, id.find('\n'))}).exitStatus);

  // Entries 0 and 2 exist; the second one has id 1. Its key is a letter: the layout finds its key.
  const SettingsKey key = HotKeySettingsKey();
  const char* store = key.path.c_str();
  SettingsRegistry::SetUserString(store, "MaxID", "3");
  SettingsRegistry::SetUserString((std::string(store) + "/0/").c_str(), "Key",
                                  std::to_string(0x60000000u | kKeyCommandBit).c_str());  // F5
  SettingsRegistry::SetUserString((std::string(store) + "/2/").c_str(), "Key",
                                  std::to_string('J' | kKeyCommandBit | kKeyOptionBit).c_str());
  tarvel::test::RecordingHotKeys window;
  LHotKeys::Register(&window);

  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+alt+j"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return window.calls.size() >= 2; }));
  EXPECT_EQ((std::vector<std::string>{"pressed 1", "released 1"}), window.calls);

  LHotKeys::Unregister(&window);
  window.calls.clear();
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+alt+j"}).exitStatus);
  tarvel::test::RunLoopFor(300);  // a key still registered would be reported within this time
  EXPECT_TRUE(window.calls.empty());
  tarvel::test::StopProgram(xlogo);
}

}  // namespace
