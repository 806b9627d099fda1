/*
 * Drives simulated key presses through registered hot keys and checks which events reach the
 * application's handlers, with which id and in what order. The fixture installs a recording
 * handler before each test and turns what it receives into text, which the tests compare with an
 * expected list. Registrations and handlers outlive a test body unless taken back, so teardown
 * removes the fixture's handler and unregisters what Register handed out.
 */
#include "platform/hotkeys/hot_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/key_codes.h"
#include "platform/hotkeys/hot_key_center.h"

namespace hotkeys {
namespace {

constexpr uint32_t kSignature = FourCharCode("oTRV");

// Records the hot-key events it sees as "pressed 3", "released 3".
class HotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_ = InstallApplicationEventHandler(
        {{kEventClassKeyboard, kEventHotKeyPressed}, {kEventClassKeyboard, kEventHotKeyReleased}},
        [this](const HotKeyEvent& event) {
          EventHotKeyID id;
          EXPECT_EQ(kNoErr, event.GetParameter(kEventParamDirectObject, kTypeEventHotKeyID, &id));
          EXPECT_EQ(kSignature, id.signature);
          // The id in the text tells apart hot keys that share a key code.
          seen_.push_back((event.Kind() == kEventHotKeyPressed ? "pressed " : "released ") +
                          std::to_string(id.id));
          return kNoErr;
        });
  }
  void TearDown() override {
    RemoveEventHandler(handler_);
    // Results are ignored here: a test may have unregistered a ref itself, and a second call for
    // it returns kParamErr.
    for (EventHotKeyRef ref : refs_)
      UnregisterEventHotKey(ref);
  }
  EventHotKeyRef Register(uint32_t keyCode, uint32_t modifiers, uint32_t id) {
    EventHotKeyRef ref = 0;
    EXPECT_EQ(kNoErr, RegisterEventHotKey(keyCode, modifiers, {kSignature, id}, &ref));
    refs_.push_back(ref);
    return ref;
  }

  EventHandlerRef handler_ = 0;
  std::vector<EventHotKeyRef> refs_;
  std::vector<std::string> seen_;
};

TEST_F(HotKeysTest, HeldKeyRepeatsPressesAndReleasesOnceWithItsId) {
  Register(appkit::kKeyF5, kControlKey | kOptionKey, 3);
  Register(appkit::kKeyF5, kCmdKey, 4);  // same key, other modifiers: its own hot key
  // Three presses with no release between them stand for a held key, and each must arrive as a
  // press of its own.
  SimulateHotKeyForTesting(appkit::kKeyF5, kControlKey | kOptionKey, true);
  SimulateHotKeyForTesting(appkit::kKeyF5, kControlKey | kOptionKey, true);
  SimulateHotKeyForTesting(appkit::kKeyF5, kControlKey | kOptionKey, true);
  // The modifiers may be let go before the key: the release still belongs to the hot key.
  SimulateHotKeyForTesting(appkit::kKeyF5, 0, false);
  SimulateHotKeyForTesting(appkit::kKeyF5, 0, false);  // nothing active any more
  SimulateHotKeyForTesting(appkit::kKeyF5, kCmdKey, true);
  SimulateHotKeyForTesting(appkit::kKeyF5, kCmdKey, false);
  EXPECT_EQ((std::vector<std::string>{"pressed 3", "pressed 3", "pressed 3", "released 3",
                                      "pressed 4", "released 4"}),
            seen_);
}

TEST_F(HotKeysTest, RegistrationErrorsAndUnregistering) {
  EventHotKeyRef ref = Register(appkit::kKeyK, kCmdKey | kShiftKey, 1);
  // Starts at a value other than 0, so that the check below proves the failed call wrote 0 into
  // it.
  EventHotKeyRef again = 99;
  EXPECT_EQ(kEventHotKeyExistsErr,
            RegisterEventHotKey(appkit::kKeyK, kCmdKey | kShiftKey, {kSignature, 2}, &again));
  EXPECT_EQ(0u, again);
  EXPECT_EQ(kEventHotKeyInvalidErr, RegisterEventHotKey(0x34, kCmdKey, {kSignature, 5}, &again))
      << "0x34 is no key position";
  EXPECT_EQ(kEventHotKeyInvalidErr, RegisterEventHotKey(500, kCmdKey, {kSignature, 5}, &again));

  EXPECT_EQ(kNoErr, UnregisterEventHotKey(ref));
  EXPECT_EQ(kParamErr, UnregisterEventHotKey(ref));
  SimulateHotKeyForTesting(appkit::kKeyK, kCmdKey | kShiftKey, true);
  SimulateHotKeyForTesting(appkit::kKeyK, kCmdKey | kShiftKey, false);
  EXPECT_TRUE(seen_.empty());
  // Free again for a new registration.
  Register(appkit::kKeyK, kCmdKey | kShiftKey, 2);
  // Exactly one is left: the refused registrations added nothing and the unregistered one is gone.
  // The center is shared, so this count also relies on earlier tests cleaning up.
  EXPECT_EQ(1u, HotKeyCenter::Shared().RegistrationCountForTesting());
}

TEST_F(HotKeysTest, NewestHandlerFirstAndNotHandledPassesOn) {
  Register(appkit::kKeyF3, 0, 7);
  std::vector<std::string> order;
  EventHandlerRef passing = InstallApplicationEventHandler(
      {{kEventClassKeyboard, kEventHotKeyPressed}}, [&](const HotKeyEvent& event) {
        EventHotKeyID id;
        // The parameter exists, but asking for it as another type must fail rather than fill the
        // id.
        EXPECT_EQ(kEventParameterNotFoundErr,
                  event.GetParameter(kEventParamDirectObject, FourCharCode("long"), &id));
        order.push_back("newest");
        return kEventNotHandledErr;
      });
  SimulateHotKeyForTesting(appkit::kKeyF3, 0, true);
  SimulateHotKeyForTesting(appkit::kKeyF3, 0, false);  // the newest handler takes no releases
  // The handler refers to the local `order`, so it has to go before the test returns.
  RemoveEventHandler(passing);
  EXPECT_EQ((std::vector<std::string>{"newest"}), order);
  // The fixture's older handler still got the press, because the newer one returned
  // kEventNotHandledErr.
  EXPECT_EQ((std::vector<std::string>{"pressed 7", "released 7"}), seen_);
}

}  // namespace
}  // namespace hotkeys
