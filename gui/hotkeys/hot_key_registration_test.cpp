/*
 * Checks how stored entries become registrations, and how simulated key events reach the window
 * under the right id. Entries are written to the settings, LHotKeys registers them, and IdsOf
 * reads the result from the shared list while RecordingHotKeys logs the calls. That list outlives
 * a test, so each test unregisters what it added before its local handler goes out of scope.
 */
#include "gui/hotkeys/hot_key_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "gui/keys/hot_key_dispatch.h"
#include "platform/appkit/key_codes.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_hot_keys_for_testing.h"

namespace {

// Filters by owner and keeps the list's order, so expected ids are written with the newest first.
std::vector<uint32_t> IdsOf(const void* owner) {
  std::vector<uint32_t> ids;
  for (const HotKeyIDList* node = LHotKeys::List(); node; node = node->next) {
    if (node->owner == owner)
      ids.push_back(node->id);
  }
  return ids;
}

void Press(uint32_t keyCode, uint32_t modifiers) {
  hotkeys::SimulateHotKeyForTesting(keyCode, modifiers, true);
  // The key goes up with no modifiers held, so a release has to be matched by the key alone. The
  // run loop is drained before the calls are checked.
  hotkeys::SimulateHotKeyForTesting(keyCode, 0, false);
  runloop::Main().RunUntilIdle();
}

class HotKeyRegistrationTest : public ::testing::Test {
 protected:
  // Removes the entries and "MaxID", as a leftover entry would shift the ordinals in the next
  // test.
  void TearDown() override {
    SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, HotKeySettingsKey().path.c_str());
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, HotKeySettingsKey().path.c_str(), "MaxID");
  }
  static void StoreEntry(int index, uint32_t key) {
    const std::string entry =
        std::string(HotKeySettingsKey().path.c_str()) + "/" + std::to_string(index) + "/";
    SettingsRegistry::SetUserString(entry.c_str(), "Command", "2");
    SettingsRegistry::SetUserString(entry.c_str(), "Key", std::to_string(key).c_str());
  }
};

TEST_F(HotKeyRegistrationTest, StoredEntriesAreNumberedByTheirOrdinal) {
  // Allows indexes 0 to 3. Entries 0, 1 and 3 exist and get the ordinals 0, 1 and 2; the middle
  // one has key 0, which leaves ids 0 and 2.
  SettingsRegistry::SetUserString(HotKeySettingsKey().path.c_str(), "MaxID", "4");
  StoreEntry(0, (appkit::kKeyF6 << 24) | kKeyControlBit);
  StoreEntry(1, 0);  // counts, but is not registered
  // Has no key code in its top bits, so this entry goes through the keyboard layout, while entry 0
  // carries its key code itself.
  StoreEntry(3, 'K' | kKeyCommandBit | kKeyOptionBit);
  tarvel::test::RecordingHotKeys window;
  LHotKeys::Register(&window);
  EXPECT_EQ((std::vector<uint32_t>{2, 0}), IdsOf(&window));  // newest first

  Press(appkit::kKeyK, hotkeys::kCmdKey | hotkeys::kOptionKey);
  Press(appkit::kKeyF6, hotkeys::kControlKey);
  EXPECT_EQ((std::vector<std::string>{"pressed 2", "released 2", "pressed 0", "released 0"}),
            window.calls);

  // Registering again replaces the registrations instead of adding to them.
  LHotKeys::Register(&window);
  // Id 0 is dropped and added at the front, then id 2 likewise, so the order comes out the same.
  EXPECT_EQ((std::vector<uint32_t>{2, 0}), IdsOf(&window));

  LHotKeys::Unregister(&window);
  EXPECT_EQ(std::vector<uint32_t>{}, IdsOf(&window));
  window.calls.clear();
  Press(appkit::kKeyK, hotkeys::kCmdKey | hotkeys::kOptionKey);
  // The same press that was logged above must now reach nobody.
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(HotKeyRegistrationTest, AHugeMaxIdCostsOnlyTheEntriesThatExist) {
  // Registering and unregistering id by id up to "MaxID" took hours here.
  SettingsRegistry::SetUserString(HotKeySettingsKey().path.c_str(), "MaxID", "2000000000");
  // Index 5 is the one existing entry, so its id is 0: ids count entries and do not repeat the
  // index.
  StoreEntry(5, (appkit::kKeyF6 << 24) | kKeyControlBit);
  tarvel::test::RecordingHotKeys window;
  LHotKeys::Register(&window);
  EXPECT_EQ((std::vector<uint32_t>{0}), IdsOf(&window));
  LHotKeys::Unregister(&window);
  EXPECT_EQ(std::vector<uint32_t>{}, IdsOf(&window));
}

TEST_F(HotKeyRegistrationTest, ModifierBitsMoveToThePlatformsPositions) {
  const struct {
    uint32_t keyBit;
    uint32_t platform;
  } cases[] = {{kKeyCommandBit, hotkeys::kCmdKey},
               {kKeyShiftBit, hotkeys::kShiftKey},
               {kKeyCapsLockBit, hotkeys::kAlphaLock},
               {kKeyOptionBit, hotkeys::kOptionKey},
               {kKeyControlBit, hotkeys::kControlKey}};
  tarvel::test::RecordingHotKeys handler;
  InstallHotKeyEventHandler();
  // RegisterHotKey does not attach a handler, so the test adds one itself under the id used in the
  // loop.
  AddHotKeyHandler(7, &handler);
  // The address of this variable serves as the owner; its value is not read.
  int owner = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyBit);
    LKey key;
    // The key code is given in the top bits, so the layout plays no part and the modifier bit is
    // what varies.
    key.code = (appkit::kKeyF5 << 24) | c.keyBit;
    ASSERT_EQ(hotkeys::kNoErr, LHotKeys::RegisterHotKey(&owner, 7, key));
    // Cleared in each pass, so the two expected calls belong to the current modifier.
    handler.calls.clear();
    Press(appkit::kKeyF5, c.platform);
    EXPECT_EQ((std::vector<std::string>{"pressed 7", "released 7"}), handler.calls);
    EXPECT_TRUE(LHotKeys::UnregisterHotKey(&owner, 7));
  }
  // Key 0 registers nothing.
  EXPECT_EQ(hotkeys::kNoErr, LHotKeys::RegisterHotKey(&owner, 7, LKey{}));
  // The loop removed its last registration, so false here shows that key 0 added no node.
  EXPECT_FALSE(LHotKeys::UnregisterHotKey(&owner, 7));
  RemoveHotKeyHandler(7);
}

}  // namespace
