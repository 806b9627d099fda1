/*
 * Turns key events into 32-bit key codes, with modifier bits and either a character or a virtual
 * key, and turns such codes back into typed characters and display names. KeyCodeFromEvent builds
 * the code and KeyOfEvent unpacks it into an LKey; Set works out whether the character needs
 * Shift, Normalize uses that to find the typed character, and GetDisplayName builds on Normalize.
 * Typed characters and names depend on the current keyboard layout, so one code can read
 * differently after the layout changes. CurrentKey is shared state that IsModifierDown updates on
 * the main thread.
 */
#include "gui/keys/key.h"

#include <clocale>
#include <cstring>
#include <cwctype>

#include "core/text/utf.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/utf8.h"

namespace {

// The one table between the three modifier encodings: event flags, key bits and the modifier
// state of layout translation.
struct ModifierRow {
  uint64_t eventFlag;
  uint32_t keyBit;
  uint32_t stateBit;
};
constexpr ModifierRow kModifiers[] = {
    {appkit::kCommandModifier, kKeyCommandBit, kModifierStateCommand},
    {appkit::kShiftModifier, kKeyShiftBit, kModifierStateShift},
    {appkit::kCapsLockModifier, kKeyCapsLockBit, kModifierStateCapsLock},
    {appkit::kOptionModifier, kKeyOptionBit, kModifierStateOption},
    {appkit::kControlModifier, kKeyControlBit, kModifierStateControl},
};

uint64_t EventFlagsFromState(uint32_t state) {
  uint64_t flags = 0;
  for (const ModifierRow& row : kModifiers) {
    if (state & row.stateBit)
      flags |= row.eventFlag;
  }
  return flags;
}

// Keys that carry their virtual key and no character.
bool IsSpecialKey(uint16_t keyCode) {
  // Space, 49, is not listed, so KeyCodeFromEvent stores it as the character ' ' and not by its
  // virtual key.
  switch (keyCode) {
    case 36:
    case 48:
    case 51:
    case 53:
    case 64:
    case 71:
    case 72:
    case 73:
    case 74:
    case 76:
    case 79:
    case 80:
    case 90:
    case 103:
    case 105:
    case 106:
    case 107:
    case 109:
    case 110:
    case 111:
      return true;
    default:
      return (keyCode >= 96 && keyCode <= 101) || (keyCode >= 113 && keyCode <= 126);
  }
}

bool IsModifierKey(uint16_t keyCode) {
  return keyCode >= 55 && keyCode <= 63;
}

uint32_t CharacterOf(uint32_t code) {
  return code & kKeyCharacterMask;
}
// 0 means that the code holds no virtual key, although 0 is also a real key code; Normalize deals
// with that case.
int VirtualKeyOf(uint32_t code) {
  return static_cast<int>((code & kKeyVirtualKeyMask) >> kKeyVirtualKeyShift);
}
bool IsPrintable(uint32_t character) {
  return character >= 0x20 && character != 0x7F;
}

// The key's virtual key: its own, else the layout's key for its character; -1 when none.
int VirtualKeyForName(uint32_t code) {
  if (int vk = VirtualKeyOf(code))
    return vk;
  return appkit::KeyboardLayout::Current().KeyCodeForCharacter(CharacterOf(code));
}

// Key names as Linux desktops write them (the menus use the same words).
const char* NameOfVirtualKey(int vk) {
  struct Name {
    int key;
    const char* text;
  };
  static constexpr Name kNames[] = {
      {36, "Enter"},       {48, "Tab"},        {49, "Space"},    {51, "Backspace"},
      {53, "Esc"},         {57, "Caps Lock"},  {71, "Num Lock"}, {72, "Volume Up"},
      {73, "Volume Down"}, {74, "Mute"},       {76, "Enter"},    {110, "Menu"},
      {114, "Insert"},     {115, "Home"},      {116, "Page Up"}, {117, "Delete"},
      {119, "End"},        {121, "Page Down"}, {123, "Left"},    {124, "Right"},
      {125, "Down"},       {126, "Up"},        {122, "F1"},      {120, "F2"},
      {99, "F3"},          {118, "F4"},        {96, "F5"},       {97, "F6"},
      {98, "F7"},          {100, "F8"},        {101, "F9"},      {109, "F10"},
      {103, "F11"},        {111, "F12"},       {105, "F13"},     {107, "F14"},
      {113, "F15"},        {106, "F16"},       {64, "F17"},      {79, "F18"},
      {80, "F19"},         {90, "F20"},
  };
  for (const Name& name : kNames) {
    if (name.key == vk)
      return name.text;
  }
  return "Unknown";
}

}  // namespace

uint32_t KeyBitsFromEventFlags(uint64_t flags, bool* capsLock) {
  uint32_t bits = 0;
  for (const ModifierRow& row : kModifiers) {
    if (flags & row.eventFlag)
      bits |= row.keyBit;
  }
  // Caps Lock is reported only here and left out of the returned bits, so a combination has the
  // same code with Caps Lock on or off.
  if (capsLock)
    *capsLock = (bits & kKeyCapsLockBit) != 0;
  return bits & ~kKeyCapsLockBit;
}

LKey& CurrentKey() {
  static LKey key;
  return key;
}

char16_t TranslateVirtualKey(uint16_t virtualKey, uint32_t modifierState) {
  const char32_t c =
      appkit::KeyboardLayout::Current().Translate(virtualKey, EventFlagsFromState(modifierState));
  return c <= 0xFFFF ? static_cast<char16_t>(c) : 0;
}

uint16_t KeyToVirtualKey(char32_t character, const appkit::KeyboardLayout& layout) {
  const int vk = layout.KeyCodeForCharacter(character);
  return vk < 0 ? 0 : static_cast<uint16_t>(vk);
}

// Bits 0 to 31 hold the key code, bit 32 Caps Lock. F8, virtual key 100, with Caps Lock on gives
// 0x164000000.
uint64_t KeyCodeFromEvent(const appkit::Event& event) {
  bool capsLock = false;
  const uint32_t modifiers = KeyBitsFromEventFlags(event.ModifierFlags(), &capsLock);
  const uint64_t capsBit = capsLock ? uint64_t{1} << 32 : 0;
  const uint16_t keyCode = event.KeyCode();
  const uint32_t withKey =
      modifiers | ((uint32_t{keyCode} << kKeyVirtualKeyShift) & kKeyVirtualKeyMask);
  if (IsSpecialKey(keyCode))
    return capsBit | withKey;
  if (IsModifierKey(keyCode))
    return capsBit | modifiers;
  const appkit::KeyboardLayout& layout = appkit::KeyboardLayout::Current();
  // Shift and Option are not passed to the layout, so Shift-2 on a US layout gives '2' with the
  // Shift bit, not '@'. Command is passed, held or not, when the layout has other characters under
  // it.
  const uint64_t translateFlags = layout.CommandChangesLayout() ? appkit::kCommandModifier : 0;
  char32_t c = layout.Translate(keyCode, translateFlags);
  if (c == 0)  // a key the layout gives nothing for: the event's own character
    c = appkit::FirstCodePoint(event.CharactersIgnoringModifiers());
  if (c == 0)
    return capsBit | withKey;
  return capsBit | modifiers | (appkit::ToUpperKey(c) & kKeyCharacterMask);
}

LKey KeyOfEvent(const appkit::Event& event) {
  const uint64_t value = KeyCodeFromEvent(event);
  LKey key;
  key.code = static_cast<uint32_t>(value);
  key.capsLock = (value >> 32) != 0;
  return key;
}

void LKey::Set(uint32_t newCode, bool newCapsLock) {
  code = newCode;
  capsLock = newCapsLock;
  shifted = false;
  const uint32_t c = CharacterOf(newCode);
  // A capital with Caps Lock off needs Shift, whatever modifiers the code has. 192 to 222 are the
  // Latin-1 capitals, except 215, the multiplication sign.
  if (!newCapsLock && ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215))) {
    shifted = true;
    return;
  }
  if (newCode > 0xFFFF || c == 0)
    return;
  const int vk = appkit::KeyboardLayout::Current().KeyCodeForCharacter(c);
  if (vk < 0)
    return;
  const uint16_t key = static_cast<uint16_t>(vk);
  const char32_t plain = appkit::ToUpperKey(TranslateVirtualKey(key, 0));
  const char32_t shiftedForm = appkit::ToUpperKey(TranslateVirtualKey(key, kModifierStateShift));
  // On a US layout '!' sits on the key of '1': the plain '1' and the shifted '!' differ and '!' is
  // the shifted one, so the result is true. For '1' the second test fails. With Caps Lock on, 'A'
  // has equal forms after upper-casing and stays false.
  shifted = plain != shiftedForm && appkit::ToUpperKey(c) == shiftedForm;
}

char32_t LKey::Normalize(const LKey& key) {
  const uint32_t c = CharacterOf(key.code);
  int vk = VirtualKeyOf(key.code);
  if (vk == 0) {
    vk = KeyToVirtualKey(c, appkit::KeyboardLayout::Current());
    // KeyToVirtualKey gives 0 for 'A' on layouts where key code 0 types it, so 'A' goes on. For
    // other characters 0 is taken as no key, and only the case is set: 'K' becomes 'k' unless Caps
    // Lock or `shifted` is set.
    if (vk == 0 && c != 'A')
      return key.capsLock || key.shifted ? c : appkit::ToLowerKey(c);
  }
  uint32_t state = key.capsLock ? kModifierStateCapsLock : 0;
  if (key.shifted || (key.code & kKeyShiftBit))
    state |= kModifierStateShift;
  return TranslateVirtualKey(static_cast<uint16_t>(vk), state);
}

bool HasDistinctShiftedForm(const LKey& key) {
  if (!IsPrintable(CharacterOf(key.code)))
    return false;
  const int vk = VirtualKeyForName(key.code);
  if (vk < 0)
    return false;
  const uint16_t k = static_cast<uint16_t>(vk);
  // Upper-casing hides differences of case only: 'k' and 'K' compare equal, while '1' and '!' on a
  // US layout do not.
  return appkit::ToUpperKey(TranslateVirtualKey(k, 0)) !=
         appkit::ToUpperKey(TranslateVirtualKey(k, kModifierStateShift));
}

void LKey::GetDisplayName(const LKey& key, std::string* out) {
  out->clear();
  const uint32_t code = key.code;
  const uint32_t c = CharacterOf(code);
  if (code == 0)
    return;
  // Command is the Ctrl key, Option the Alt key and Control the Super key under X11.
  auto add = [out](const char* part) {
    if (!out->empty())
      *out += '+';
    *out += part;
  };
  if (code & kKeyCommandBit)
    add("Ctrl");
  if (code & kKeyOptionBit)
    add("Alt");
  // Shift is named only when the character does not show it: on a US layout Shift-K gives
  // "Shift+K", but Shift-1 gives "!", since Normalize returns the shifted character.
  if ((code & kKeyShiftBit) && (c == ' ' || !HasDistinctShiftedForm(key)))
    add("Shift");
  if (code & kKeyControlBit)
    add("Super");
  if (c == ' ') {
    add("Space");
    return;
  }
  if ((code & ~kKeyModifierMask) == 0)
    return;
  if (IsPrintable(c)) {
    add(appkit::EncodeUtf8(appkit::ToUpperKey(Normalize(key))).c_str());
    return;
  }
  add(NameOfVirtualKey(VirtualKeyForName(code)));
}

void LKey::GetText(const LKey& key, char* out) {
  std::string text;
  GetDisplayName(key, &text);
  CopyUtf8Truncated(out, text.c_str(), kTextSize);
}

bool IsModifierDown(uint32_t modifier) {
  APPKIT_CHECK_MAIN_THREAD();
  LKey& current = CurrentKey();
  const uint32_t held = KeyBitsFromEventFlags(appkit::Application::Shared().CurrentModifierFlags(),
                                              &current.capsLock);
  current.code = (current.code & ~kKeyModifierMask) | held;
  // Of several bits in `modifier`, one held is enough. With 0 only the first test can be true,
  // when nothing is held and the shared key is empty.
  return current.code == modifier || (held & modifier) != 0;
}

void LowercaseInPlace(char* text) {
  // `text` must have room for this many bytes, whatever its length, as lower case can be longer in
  // UTF-8: U+023A takes two bytes, its lower case U+2C65 three.
  constexpr size_t kTextSize = 260;
  // Made once and independent of the program's own locale; if it cannot be made, the letters stay
  // as they are.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string lowered;
  for (const char* p = text; *p;) {
    const int length = Utf8LeadLength(static_cast<unsigned char>(*p));
    if (static_cast<int>(strnlen(p, static_cast<size_t>(length))) < length)
      break;  // a character cut by the end of the text
    char32_t c = appkit::FirstCodePoint(std::string_view(p, static_cast<size_t>(length)));
    if (c != 0 && utf8)
      c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
    // Bytes that give no character are copied unchanged.
    lowered += c != 0 ? appkit::EncodeUtf8(c) : std::string(p, static_cast<size_t>(length));
    p += length;
  }
  CopyUtf8Truncated(text, lowered.c_str(), kTextSize);
}
