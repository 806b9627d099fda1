#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace appkit {
class Event;
class KeyboardLayout;
}  // namespace appkit

// A key as the toolkit carries it: one 32-bit code holding a character (upper case for letters,
// bits 0-15) or a virtual key code (bits 24-30: the codes run up to 126), plus the modifier bits
// below.
constexpr uint32_t kKeyCommandBit = 0x00010000;
constexpr uint32_t kKeyShiftBit = 0x00020000;
constexpr uint32_t kKeyCapsLockBit = 0x00040000;
constexpr uint32_t kKeyOptionBit = 0x00080000;
constexpr uint32_t kKeyControlBit = 0x00100000;
constexpr uint32_t kKeyModifierMask = 0x001F0000;
constexpr uint32_t kKeyCharacterMask = 0x0000FFFF;
constexpr int kKeyVirtualKeyShift = 24;
constexpr uint32_t kKeyVirtualKeyMask = 0x7F000000;
// The code of a virtual key (appkit::kKey...) without modifiers.
constexpr uint32_t VirtualKeyCode(int virtualKey) {
  return static_cast<uint32_t>(virtualKey) << kKeyVirtualKeyShift;
}
// Keys the toolkit names in tables.
constexpr uint32_t kKeyDelete = 0x33000000;
constexpr uint32_t kKeyCommandDelete = 0x33010000;
constexpr uint32_t kKeyEscape = 0x35000000;

struct LKey {
  uint32_t code = 0;
  bool capsLock = false;  // Caps Lock was on when the key was read
  bool shifted = false;   // the character is the shifted form on its key

  // Stores code and Caps Lock state and works out `shifted` through the current layout.
  void Set(uint32_t newCode, bool newCapsLock);
  // The key's character through the current keyboard layout (lower case unless shifted).
  static char32_t Normalize(const LKey& key);
  // The text shown for the key in menus and settings, the way Linux desktops write keys: "Ctrl",
  // "Alt", "Shift", "Super" (for Command, Option, Shift, Control), then the character or the
  // key's name, joined by "+" ("Ctrl+Shift+P", "F3"); empty for 0.
  static void GetDisplayName(const LKey& key, std::string* out);
  // GetDisplayName into a buffer of kTextSize bytes (cut at a character boundary).
  static constexpr size_t kTextSize = 260;
  static void GetText(const LKey& key, char* out);
};

// The key of a key event: the low 32 bits are the code, bit 32 the Caps Lock state.
uint64_t KeyCodeFromEvent(const appkit::Event& event);
// The key of a key event, split into its code and Caps Lock state. Its character is the one the
// key gives unshifted, so it is not marked as a shifted form.
LKey KeyOfEvent(const appkit::Event& event);
// The key bits of event modifier flags; Caps Lock is left out of them and reported through
// `capsLock` (when not null).
uint32_t KeyBitsFromEventFlags(uint64_t flags, bool* capsLock);
// Whether the key's character and its shifted form on the same key differ.
bool HasDistinctShiftedForm(const LKey& key);
// Whether the modifier (one of the key bits) is held now; also refreshes the current key's
// modifier bits.
bool IsModifierDown(uint32_t modifier);
// The process-wide current key: the key of the key event being handled. Main thread.
LKey& CurrentKey();

// Lower-cases UTF-8 text of up to 260 bytes in place (the result is cut at a character
// boundary when it would grow past that).
void LowercaseInPlace(char* text);

// Hot-key modifier bits (Shift 0x200, Caps Lock 0x400, Command 0x100, Option 0x800, Control
// 0x1000) as a modifier state for TranslateVirtualKey.
constexpr uint32_t kModifierStateCommand = 0x100;
constexpr uint32_t kModifierStateShift = 0x200;
constexpr uint32_t kModifierStateCapsLock = 0x400;
constexpr uint32_t kModifierStateOption = 0x800;
constexpr uint32_t kModifierStateControl = 0x1000;
// The character (one UTF-16 unit) that the virtual key gives in the current layout under the
// modifier state; 0 when it gives none.
char16_t TranslateVirtualKey(uint16_t virtualKey, uint32_t modifierState);
// The first virtual key of the layout that gives the character; 0 when none does (the same as
// the A key: callers that must tell them apart check 'A' themselves).
uint16_t KeyToVirtualKey(char32_t character, const appkit::KeyboardLayout& layout);
