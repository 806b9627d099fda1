/*
 * Checks layouts against the system's "de" and "us" keyboard data, first as loaded objects, then
 * through the process-wide selection and the key events made under it. The last test covers the
 * key code tables alone. The selection outlives a test, so the one that switches to "de" must put
 * the default back for the others.
 */
#include "platform/appkit/keyboard_layout.h"

#include <gtest/gtest.h>

#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/notification_center.h"

namespace appkit {
namespace {

TEST(KeyboardLayoutTest, GermanLayoutSwapsYAndZBothWays) {
  std::unique_ptr<KeyboardLayout> de = KeyboardLayout::Load("de");
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->Translate(kKeyY, 0), U'z');
  EXPECT_EQ(de->Translate(kKeyY, kShiftModifier), U'Z');
  EXPECT_EQ(de->Translate(kKeyZ, 0), U'y');
  EXPECT_EQ(de->KeyCodeForCharacter(U'z'), kKeyY);
  EXPECT_EQ(de->KeyCodeForCharacter(U'Z'), kKeyY);         // found through the shifted state
  EXPECT_EQ(de->Translate(kKeyQ, kOptionModifier), U'@');  // the third level
  EXPECT_EQ(de->Translate(kKeySemicolon, 0), U'\u00f6');
  EXPECT_EQ(de->KeyCodeForCharacter(U'\u00f6'), kKeySemicolon);
  EXPECT_EQ(de->KeyCodeForCharacter(U'@'), kKeyQ);
  EXPECT_FALSE(de->CommandChangesLayout());

  std::unique_ptr<KeyboardLayout> us = KeyboardLayout::Load("us");
  ASSERT_NE(us, nullptr);
  EXPECT_EQ(us->Translate(kKeyY, 0), U'y');
  EXPECT_EQ(us->Translate(kKeyA, kCapsLockModifier), U'A');
  EXPECT_EQ(us->Translate(kKey1, kShiftModifier), U'!');
  EXPECT_EQ(us->Translate(kKeyReturn, 0), U'\r');
  EXPECT_EQ(us->Translate(kKeyLeftArrow, 0), 0u);  // no character
  // The first key position wins: "1" is on the main row (0x12) and the keypad (0x53).
  EXPECT_EQ(us->KeyCodeForCharacter(U'1'), kKey1);
  EXPECT_EQ(us->KeyCodeForCharacter(U'\u00f6'), -1);
  EXPECT_EQ(us->KeyCodeForCharacter(0), -1);
}

TEST(KeyboardLayoutTest, UnknownLayoutsAreRefused) {
  EXPECT_EQ(KeyboardLayout::Load("no-such-layout"), nullptr);
  EXPECT_EQ(KeyboardLayout::Load(""), nullptr);
  // Holds only while no earlier test in the process has left another layout selected.
  EXPECT_EQ(KeyboardLayout::Current().Name(), kDefaultKeyboardLayout);
  EXPECT_FALSE(KeyboardLayout::Select("no-such-layout"));
  EXPECT_EQ(KeyboardLayout::Current().Name(), kDefaultKeyboardLayout);
}

TEST(KeyboardLayoutTest, SelectingALayoutNotifiesAndChangesKeyEvents) {
  int changes = 0;
  ObserverId id = NotificationCenter::Default().AddObserver(
      kInputSourceChangedNotification, nullptr, [&](const Notification&) { ++changes; });
  EXPECT_EQ(MakeKeyEvent(EventType::kKeyDown, nullptr, kKeyY, 0).Characters(), "y");
  ASSERT_TRUE(KeyboardLayout::Select("de"));
  // The count is already 1 when Select returns, so the notification is delivered synchronously.
  EXPECT_EQ(changes, 1);
  // On "de" the Y position gives z; Shift makes it Z, and Command changes neither string.
  Event e = MakeKeyEvent(EventType::kKeyDown, nullptr, kKeyY, kShiftModifier | kCommandModifier);
  EXPECT_EQ(e.Characters(), "Z");
  EXPECT_EQ(e.CharactersIgnoringModifiers(), "Z");
  Event arrow = MakeKeyEvent(EventType::kKeyDown, nullptr, kKeyUpArrow, 0);
  // 0xF700 splits into the bits 1111, 011100 and 000000, hence the three UTF-8 bytes EF 9C 80.
  EXPECT_EQ(arrow.Characters(), "\xef\x9c\x80");  // U+F700
  // The observer captures a local by reference, so it must be gone before the test returns.
  NotificationCenter::Default().RemoveObserver(id);
  ASSERT_TRUE(KeyboardLayout::Select(kDefaultKeyboardLayout));
}

TEST(KeyCodesTest, PositionsMapToInputEventCodesAndBack) {
  for (int code = 0; code < kKeyCodeCount; ++code) {
    int evdev = EvdevCodeForKeyCode(static_cast<uint16_t>(code));
    // Positions without an input-event code are skipped; the others must come back to the same
    // position, so no two of them may share a code.
    if (evdev >= 0) {
      EXPECT_EQ(KeyCodeForEvdevCode(evdev), code);
    }
  }
  EXPECT_EQ(EvdevCodeForKeyCode(kKeyA), 30);
  EXPECT_EQ(EvdevCodeForKeyCode(0x7F), -1);
  EXPECT_EQ(KeyCodeForEvdevCode(9999), -1);
  EXPECT_TRUE(IsModifierKeyCode(kKeyCommand));
  EXPECT_FALSE(IsModifierKeyCode(kKeySpace));
}

}  // namespace
}  // namespace appkit
