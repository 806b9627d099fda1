/*
 * Checks key codes, key names and character lookups on the US and German layouts, then command
 * translation, hot-key dispatch, held modifiers and in-place lower-casing. Tests with many inputs
 * walk a table of cases and stream the failing input into the message. The tests touch
 * process-wide state: the selected layout, the current key, the main run loop and the hot-key
 * handlers. The fixture therefore selects the US layout before and after each test and drains the
 * loop at the end, while the tests undo their own hot-key registrations and destroy their windows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/keys/hot_key_dispatch.h"
#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/hotkeys/hot_keys.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_hot_keys_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using appkit::kCapsLockModifier;
using appkit::kCommandModifier;
using appkit::kControlModifier;
using appkit::kOptionModifier;
using appkit::kShiftModifier;
using tarvel::test::RecordingHotKeys;
using tarvel::test::RecordingWindow;

class KeysTest : public ::testing::Test {
 protected:
  // The expected characters depend on the layout, so a test must not start from whatever was
  // selected before.
  void SetUp() override { ASSERT_TRUE(appkit::KeyboardLayout::Select("us")); }
  void TearDown() override {
    // A test that stops early on a failed assertion may leave another layout selected; this puts
    // the US one back.
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    // Work still queued on the main loop runs here and not in the middle of the next test.
    runloop::Main().RunUntilIdle();
  }
};

uint64_t CodeOf(uint16_t keyCode, uint64_t flags) {
  return KeyCodeFromEvent(
      appkit::MakeKeyEvent(appkit::EventType::kKeyDown, nullptr, keyCode, flags));
}

std::string NameOf(uint32_t code) {
  LKey key;
  key.Set(code, false);
  // The starting text proves that GetDisplayName replaces its output: code 0 must yield an empty
  // string, not leave this one behind.
  std::string name = "not emptied";
  LKey::GetDisplayName(key, &name);
  return name;
}

// The character in the code is the unshifted one: Command-Shift-/ keeps '/' (0x2F), and Shift
// shows only in the modifier bits, 0x00010000 + 0x00020000 = 0x00030000. Return has no character
// here but its virtual key 0x24 in bits 24-30, so with Shift and Caps Lock it gives 0x24000000 +
// 0x00020000 plus bit 32, which is 0x124020000.
TEST_F(KeysTest, EventsBecomeKeyCodes) {
  const struct {
    uint16_t keyCode;
    uint64_t flags;
    uint64_t expected;
  } cases[] = {
      {appkit::kKeyComma, kCommandModifier, 0x0001002C},
      {appkit::kKeyH, kCommandModifier | kOptionModifier, 0x00090048},
      {appkit::kKeySlash, kCommandModifier | kShiftModifier, 0x0003002F},
      {appkit::kKeyDelete, 0, 0x33000000},
      {appkit::kKeyDelete, kCommandModifier, 0x33010000},
      {appkit::kKeyEscape, 0, 0x35000000},
      {appkit::kKeyA, kControlModifier, 0x00100041},
      // Caps Lock leaves the code and is reported in bit 32.
      {appkit::kKeyA, kCapsLockModifier, 0x100000041},
      {appkit::kKeyReturn, kCapsLockModifier | kShiftModifier, 0x124020000},
      // A modifier key alone gives its modifiers only.
      {appkit::kKeyShift, kShiftModifier, 0x00020000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, CodeOf(c.keyCode, c.flags)) << c.keyCode << " " << c.flags;
  }
}

// An upper-case letter counts as shifted only while Caps Lock is off, since Caps Lock alone
// explains the capital. The case rule reaches beyond ASCII: 0xC4 has a lower case and is marked,
// 0xD7 is a sign without one and is not. '?' is marked when it stands alone, but not when the code
// already carries the Command and Shift bits.
TEST_F(KeysTest, SetWorksOutTheShiftedForm) {
  const struct {
    uint32_t code;
    bool capsLock;
    bool shifted;
  } cases[] = {
      {'A', false, true}, {'A', true, false},  {0xC4, false, true}, {0xD7, false, false},
      {'?', false, true}, {'/', false, false}, {'1', false, false}, {0x0003003F, false, false},
  };
  for (const auto& c : cases) {
    LKey key;
    key.Set(c.code, c.capsLock);
    EXPECT_EQ(c.code, key.code);
    EXPECT_EQ(c.capsLock, key.capsLock);
    EXPECT_EQ(c.shifted, key.shifted) << std::hex << c.code;
  }
}

// Shift is dropped from the name only when the shifted character itself shows it: '/' with Shift
// is written '?', while 'A' with Shift keeps the word. Letters appear in upper case even when the
// code holds a lower-case one (0x61). Modifier names come in a fixed order whatever the bits:
// 0x001B0000 is Command, Shift, Option and Control together and reads "Ctrl+Alt+Shift+Super". A
// virtual key without a name gives "Unknown".
TEST_F(KeysTest, DisplayNames) {
  const struct {
    uint32_t code;
    const char* name;
  } cases[] = {
      {0x0003002F, "Ctrl+?"},  // '?' is the shifted form of '/', so no Shift
      {0x00030041, "Ctrl+Shift+A"},
      {0x0001002C, "Ctrl+,"},
      {0x00090048, "Ctrl+Alt+H"},
      {0x00100061, "Super+A"},
      {0x20, "Space"},
      {0x00120020, "Shift+Super+Space"},
      {0x7A000000, "F1"},
      {0x001B0000 | 0x6F000000, "Ctrl+Alt+Shift+Super+F12"},
      {0x35000000, "Esc"},
      {0x33010000, "Ctrl+Backspace"},
      {0x75000000, "Delete"},
      {0x7E000000, "Up"},
      {0x3E000000, "Unknown"},
      {0x00110000, "Ctrl+Super"},  // modifiers alone: their names only
      {0x000A0000, "Alt+Shift"},
      {0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.name, NameOf(c.code)) << std::hex << c.code;
  }
}

TEST_F(KeysTest, NamesFollowTheSelectedLayout) {
  // On the German layout '#' has a key of its own whose shifted form is '\''; on the US layout
  // it is Shift-3.
  EXPECT_EQ("Ctrl+#", NameOf(0x00030023));
  ASSERT_TRUE(appkit::KeyboardLayout::Select("de"));
  EXPECT_EQ("Ctrl+'", NameOf(0x00030023));
  // The key under the US 'Z' gives 'Y' on the German layout.
  EXPECT_EQ(0x59u, CodeOf(appkit::kKeyZ, 0));
  // Going back must bring back both US results, which would fail if a name or code were remembered
  // from the German layout.
  ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
  EXPECT_EQ("Ctrl+#", NameOf(0x00030023));
  EXPECT_EQ(0x5Au, CodeOf(appkit::kKeyZ, 0));
}

// A distinct shifted form means two different characters on one key, such as '/' and '?'; the two
// cases of a letter do not count. The Euro sign 0x20AC is on no key of this layout without
// modifiers, so it is returned as it is and has no shifted form. Escape holds no character in its
// code, yet normalizes to the control character 0x1B that its key gives.
TEST_F(KeysTest, NormalizeAndShiftedForms) {
  const struct {
    uint32_t code;
    bool capsLock;
    char32_t normalized;
    bool distinct;
  } cases[] = {
      {'A', false, U'A', false},        {'a', false, U'a', false},
      {0x00030041, false, U'A', false}, {'A', true, U'A', false},
      {'/', false, U'/', true},         {0x0003002F, false, U'?', true},
      {0x20AC, false, 0x20AC, false},   {0x35000000, false, 0x1B, false},
  };
  for (const auto& c : cases) {
    LKey key;
    key.Set(c.code, c.capsLock);
    EXPECT_EQ(c.normalized, LKey::Normalize(key)) << std::hex << c.code;
    EXPECT_EQ(c.distinct, HasDistinctShiftedForm(key)) << std::hex << c.code;
  }
  // The lookup finds '?' on the slash key although it needs Shift there; the translation two lines
  // down goes the other way and must be told about Shift.
  EXPECT_EQ(appkit::kKeySlash, KeyToVirtualKey(U'?', appkit::KeyboardLayout::Current()));
  EXPECT_EQ(0, KeyToVirtualKey(0x20AC, appkit::KeyboardLayout::Current()));
  EXPECT_EQ(u'?', TranslateVirtualKey(appkit::kKeySlash, kModifierStateShift));
  EXPECT_EQ(u'a', TranslateVirtualKey(appkit::kKeyA, 0));
}

// A window whose commands are recorded and not carried out (no quitting, hiding or closing).
class CommandWindow : public RecordingWindow {
 public:
  CommandWindow() {
    onCommand = [](RecordingWindow&, uint32_t) { return true; };
  }
  // Translate calls OnHelp directly and does not send a command for the help key, so help needs a
  // counter of its own.
  void OnHelp(uint32_t) override { ++helpCount; }
  int helpCount = 0;
};

TEST_F(KeysTest, TranslateTableThenBuiltIns) {
  // Marks a case in which no command may be sent; the loop turns it into an empty expected list.
  constexpr uint32_t kNone = 0;
  // Only the code of the key is given. The Caps Lock and shifted flags keep their defaults, which
  // is enough because entries are matched by code alone.
  const LKeyToCommandMap overriding[] = {{{0x0001002C}, 1234}};
  // This table and the next hold one form of Delete each, so the other form can be handled only by
  // falling back to it.
  const LKeyToCommandMap withCommandDelete[] = {{{0x33010000}, 77}};
  const LKeyToCommandMap withDelete[] = {{{0x33000000}, 78}};
  struct Case {
    uint32_t key;
    const LKeyToCommandMap* table;
    size_t count;
    bool modalPanel;
    bool handled;
    uint32_t command;
  } cases[] = {
      {0x0001002C, overriding, 1, false, true, 1234},  // the table overrides the built-in
      {0x0001002C, nullptr, 0, false, true, kCommandSettings},
      {0x00010048, nullptr, 0, false, true, kCommandHide},
      {0x00090048, nullptr, 0, false, true, kCommandHideOthers},
      {0x0001004D, nullptr, 0, false, true, kCommandMinimize},
      {0x0009004D, nullptr, 0, false, true, kCommandMinimizeAll},
      {0x00010051, nullptr, 0, false, true, kCommandQuit},
      {0x00010057, nullptr, 0, false, true, kCommandCancel},
      {0x33000000, withCommandDelete, 1, false, true, 77},
      {0x33000000, withDelete, 1, false, true, 78},  // the entry itself matches first
      {0x33000000, nullptr, 0, false, false, kNone},
      {0x33010000, withDelete, 1, false, true, 78},
      {0x33010000, nullptr, 0, false, false, kNone},
      {0x35000000, nullptr, 0, false, false, kNone},
      {0x35000000, nullptr, 0, true, true, kCommandCancel},
      {0x0001004B, nullptr, 0, false, false, kNone},
  };
  for (const Case& c : cases) {
    // A new window for each case keeps recorded commands and the panel level from reaching the
    // next one.
    CommandWindow window;
    // The native window is needed for the Escape cases, whose outcome depends on its level.
    window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
    if (c.modalPanel)
      window.window->SetLevel(appkit::kModalPanelWindowLevel);
    LKey key;
    key.Set(c.key, false);
    EXPECT_EQ(c.handled, LKeyToCommandMap::Translate(&window, key, c.table, c.count))
        << std::hex << c.key;
    const std::vector<uint32_t> expected =
        c.command ? std::vector<uint32_t>{c.command} : std::vector<uint32_t>{};
    EXPECT_EQ(expected, window.commands) << std::hex << c.key;
    window.Destroy();
  }
  // Help is tested apart from the table because its effect is a call to OnHelp and not a recorded
  // command.
  CommandWindow window;
  window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  LKey help;
  help.Set(0x0003002F, false);
  EXPECT_TRUE(LKeyToCommandMap::Translate(&window, help, nullptr, 0));
  EXPECT_EQ(1, window.helpCount);
  window.Destroy();
}

// Events are first passed straight to HandleHotKeyEvent, to try ids and classes one by one, and
// then sent through the installed handler. Id 8 has no handler and the "mous" class is not a
// keyboard event, so neither may cause a call.
TEST_F(KeysTest, HotKeyEventsReachTheirRegistration) {
  RecordingHotKeys handler;
  AddHotKeyHandler(7, &handler);
  const uint32_t kSignature = hotkeys::FourCharCode("Trvl");
  const struct {
    uint32_t eventClass;
    uint32_t kind;
    uint32_t id;
    const char* call;
  } cases[] = {
      {hotkeys::kEventClassKeyboard, hotkeys::kEventHotKeyPressed, 7, "pressed 7"},
      {hotkeys::kEventClassKeyboard, hotkeys::kEventHotKeyReleased, 7, "released 7"},
      {hotkeys::kEventClassKeyboard, hotkeys::kEventHotKeyPressed, 8, nullptr},
      {hotkeys::FourCharCode("mous"), hotkeys::kEventHotKeyPressed, 7, nullptr},
  };
  for (const auto& c : cases) {
    handler.calls.clear();
    const hotkeys::HotKeyEvent event(c.eventClass, c.kind, {kSignature, c.id});
    // The same result comes back whether or not the event was delivered, so only the recorded
    // calls tell the cases apart.
    EXPECT_EQ(hotkeys::kEventNotHandledErr, HandleHotKeyEvent(event));
    const std::vector<std::string> expected =
        c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
    EXPECT_EQ(expected, handler.calls) << c.kind << " " << c.id;
  }

  // Through the installed handler, as a registered key is pressed and released.
  handler.calls.clear();
  InstallHotKeyEventHandler();
  hotkeys::EventHotKeyRef ref = 0;
  ASSERT_EQ(hotkeys::kNoErr,
            hotkeys::RegisterEventHotKey(appkit::kKeyF6, hotkeys::kCmdKey, {kSignature, 7}, &ref));
  // Press and release are both simulated before the loop runs, so the expected list also checks
  // that their order is kept.
  hotkeys::SimulateHotKeyForTesting(appkit::kKeyF6, hotkeys::kCmdKey, true);
  hotkeys::SimulateHotKeyForTesting(appkit::kKeyF6, hotkeys::kCmdKey, false);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<std::string>{"pressed 7", "released 7"}), handler.calls);
  EXPECT_EQ(hotkeys::kNoErr, hotkeys::UnregisterEventHotKey(ref));
  // The handler is a local object, so its id is given up before it is destroyed.
  RemoveHotKeyHandler(7);
}

TEST_F(KeysTest, ModifierDownFollowsTheHeldKeys) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  window.window->MakeKeyAndOrderFront();
  appkit::PostFlagsChanged(window.window.get(), appkit::kKeyShift,
                           kShiftModifier | kCapsLockModifier);
  // Posted events are handled by the run loop, so it must run before the modifier state is read.
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(IsModifierDown(kKeyShiftBit));
  EXPECT_FALSE(IsModifierDown(kKeyCommandBit));
  EXPECT_TRUE(CurrentKey().capsLock);
  // The mask 0x001F0000 covers the Caps Lock bit 0x00040000 too, so equality with Shift alone also
  // shows that Caps Lock stayed out of the code.
  EXPECT_EQ(kKeyShiftBit, CurrentKey().code & kKeyModifierMask);
  appkit::PostFlagsChanged(window.window.get(), appkit::kKeyShift, 0);
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(IsModifierDown(kKeyShiftBit));
  window.Destroy();
}

TEST_F(KeysTest, LowercaseInPlaceKeepsTheBufferSize) {
  char text[260] = "ÄBC Ω Straße";
  LowercaseInPlace(text);
  EXPECT_STREQ("äbc ω straße", text);
  // U+023A takes two bytes and its lower case U+2C65 three: the result is cut at a whole
  // character within the 260 bytes.
  char grows[260] = {};
  // 129 characters of two bytes fill 258 bytes, and the zeroed rest of the buffer ends the text.
  for (int i = 0; i < 129; ++i)
    std::memcpy(grows + 2 * i, "\xC8\xBA", 2);
  LowercaseInPlace(grows);
  std::string expected;
  // 86 characters of three bytes make 258 bytes; with an 87th the text would need 261, more than
  // the buffer holds even without its terminator.
  for (int i = 0; i < 86; ++i)
    expected += "\xE2\xB1\xA5";
  EXPECT_EQ(expected, grows);
}

}  // namespace
