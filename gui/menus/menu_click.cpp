/*
 * Translates between key codes and menu key equivalents in both directions, and routes a chosen
 * item to whoever must act on it. Both directions share one table of special keys and ask the
 * current keyboard layout about other characters, so a shortcut put on an item can be compared
 * with the code a key event gives. A click goes to the pop-up's paint control if there is one,
 * otherwise to a window. For that window a pending edit ends first, then its key handler may take
 * the key, and only then is the command sent.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/views/key_equivalents.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/utf8.h"

namespace {

// The key-equivalent characters of the virtual keys that have one.
struct VirtualKeyCharacter {
  int virtualKey;
  char32_t character;
};

// Read forwards to build a key equivalent and backwards to recover the key, so a character must
// belong to one key only; the backward search stops at its first match.
constexpr VirtualKeyCharacter kVirtualKeyCharacters[] = {
    {appkit::kKeyReturn, 13},        {appkit::kKeyDelete, 8},
    {appkit::kKeyEscape, 27},        {appkit::kKeyForwardDelete, 127},
    {appkit::kKeyUpArrow, 0xF700},   {appkit::kKeyDownArrow, 0xF701},
    {appkit::kKeyLeftArrow, 0xF702}, {appkit::kKeyRightArrow, 0xF703},
    {appkit::kKeyF1, 0xF704},        {appkit::kKeyF2, 0xF705},
    {appkit::kKeyF3, 0xF706},        {appkit::kKeyF4, 0xF707},
    {appkit::kKeyF5, 0xF708},        {appkit::kKeyF6, 0xF709},
    {appkit::kKeyF7, 0xF70A},        {appkit::kKeyF8, 0xF70B},
    {appkit::kKeyF9, 0xF70C},        {appkit::kKeyF10, 0xF70D},
    {appkit::kKeyF11, 0xF70E},       {appkit::kKeyF12, 0xF70F},
    {appkit::kKeyF13, 0xF710},       {appkit::kKeyF14, 0xF711},
    {appkit::kKeyF15, 0xF712},       {appkit::kKeyF16, 0xF713},
    {appkit::kKeyF17, 0xF714},       {appkit::kKeyF18, 0xF715},
    {appkit::kKeyF19, 0xF716},       {appkit::kKeyF20, 0xF717},
    {appkit::kKeyHome, 0xF729},      {appkit::kKeyEnd, 0xF72B},
    {appkit::kKeyPageUp, 0xF72C},    {appkit::kKeyPageDown, 0xF72D},
    {appkit::kKeyHelp, 0xF746},      {appkit::kKeyContextMenu, 0xF735},
};

char32_t CharacterOfVirtualKey(int virtualKey) {
  for (const VirtualKeyCharacter& entry : kVirtualKeyCharacters)
    if (entry.virtualKey == virtualKey)
      return entry.character;
  // Zero means that the key has no entry; callers rely on no entry having character 0.
  return 0;
}

}  // namespace

bool LCocoaMenuImpl::getKeyEquivalentForLKey(const LKey& key,
                                             std::string* keyEquivalent,
                                             uint64_t* mask) {
  uint64_t flags = 0;
  if (key.code & kKeyCommandBit)
    flags |= appkit::kCommandModifier;
  if (key.code & kKeyControlBit)
    flags |= appkit::kControlModifier;
  if (key.code & kKeyOptionBit)
    flags |= appkit::kOptionModifier;
  if (key.code & kKeyShiftBit)
    flags |= appkit::kShiftModifier;
  const char32_t character = key.code & kKeyCharacterMask;
  const int ownVirtualKey =
      static_cast<int>((key.code & kKeyVirtualKeyMask) >> kKeyVirtualKeyShift);
  int virtualKey = ownVirtualKey;
  // A code without a virtual key may still name a special key by its character, so the layout is
  // asked which key produces it. A result that is not in the table leaves the character itself to
  // be used.
  if (virtualKey == 0)
    virtualKey = appkit::KeyboardLayout::Current().KeyCodeForCharacter(character);
  char32_t out = CharacterOfVirtualKey(virtualKey);
  if (out == 0 && ownVirtualKey != 0)
    return false;  // a virtual key without a key equivalent
  if (out == 0) {
    // The character alone tells whether it is the shifted form on its key.
    LKey plain;
    plain.Set(character, false);
    // A letter has two cases, so it goes out in lower case and Shift stays in the mask:
    // Command+Shift+A becomes "a" with both modifiers. A character without case, such as "?",
    // already implies Shift when it is the shifted form, so Shift is taken out of the mask.
    if (appkit::ToLowerKey(character) != appkit::ToUpperKey(character)) {
      out = appkit::ToLowerKey(LKey::Normalize(plain));  // Shift stays in the mask
    } else {
      out = character;
      if (plain.shifted)
        flags &= ~appkit::kShiftModifier;
    }
  }
  // No character could be found; both outputs are left untouched, as they are on the earlier
  // failure.
  if (out == 0)
    return false;
  *keyEquivalent = appkit::EncodeUtf8(out);
  *mask = flags;
  return true;
}

uint32_t LCocoaMenuImpl::keyCodeOfKeyEquivalent(const appkit::MenuItem& item) {
  const char32_t character = appkit::FirstCodePoint(item.KeyEquivalent());
  if (character == 0)
    return 0;
  uint32_t code = KeyBitsFromEventFlags(item.KeyEquivalentModifierMask(), nullptr);
  // Special keys are compared by virtual key code instead of character, so they return before the
  // layout is asked.
  for (const VirtualKeyCharacter& entry : kVirtualKeyCharacters) {
    if (entry.character == character)
      return code | VirtualKeyCode(entry.virtualKey);
  }
  // A key event reads the character its key gives unshifted (a letter in upper case), with Shift
  // among the modifiers.
  char32_t plain = character;
  const int virtualKey = appkit::KeyboardLayout::Current().KeyCodeForCharacter(character);
  if (virtualKey >= 0) {
    const auto key = static_cast<uint16_t>(virtualKey);
    const char32_t unshifted = TranslateVirtualKey(key, 0);
    // Puts back the Shift that a shifted character implies. On a US layout "?" is "/" with Shift,
    // so Command with "?" gives the code of "/" with the Command and Shift bits. Both translations
    // must agree before the character is replaced.
    if (unshifted != 0 && unshifted != character &&
        TranslateVirtualKey(key, kModifierStateShift) == character) {
      plain = unshifted;
      code |= kKeyShiftBit;
    }
  }
  // Upper case matches what a key event reads: "c" with Command gives "C" with the Command bit.
  return code | (appkit::ToUpperKey(plain) & kKeyCharacterMask);
}

void LCocoaMenuImpl::collectKeyEquivalents(const appkit::Menu* menu, std::vector<uint32_t>* keys) {
  if (!menu || !keys)
    return;
  for (const auto& item : menu->Items()) {
    // Items without a key equivalent give 0 and are left out; duplicates are kept.
    if (const uint32_t code = keyCodeOfKeyEquivalent(*item))
      keys->push_back(code);
    // An item without a submenu passes null here, which the check at the top turns into an empty
    // step.
    collectKeyEquivalents(item->GetSubmenu(), keys);
  }
}

void LCocoaMenuImpl::handleItemClick(appkit::MenuItem& item) {
  APPKIT_CHECK_MAIN_THREAD();
  const uint32_t command = static_cast<uint32_t>(item.Tag());
  // The paint control comes before any window, and its command skips the edit and key handling
  // below.
  if (LPaintControlCommandOperation* control = currentPopupMenuPaintControl()) {
    control->OnPaintControlCommand(command, 0);
    return;
  }
  LMacWindow* window = currentPopupMenuWindow();
  if (!window)
    window = ownerWindow(item.GetMenu());
  // The window may have been destroyed while its menu still exists; the click is then dropped.
  if (!window || !window->IsAlive())
    return;
  const appkit::Event* event = appkit::Application::Shared().CurrentEvent();
  // Close is tried first on the window the key was typed in, which may differ from the menu's
  // owner. If that does not handle it, Close goes on like any other command.
  if (command == kCommandClose && CloseTheWindowTypedIn(*window, event))
    return;
  const bool byKey = event && event->Type() == appkit::EventType::kKeyDown;
  LCocoaWindowContentView* view = window->GetView();
  // A pending edit is committed before the command runs.
  LoseEditControlFocus(*view);
  if (view->keyHandler() && byKey) {
    // The item was chosen by its key equivalent: the window's keys see the key first.
    const uint64_t code = KeyCodeFromEvent(*event);
    // This is a reference to the shared current key, so it must be set before the handler is
    // called.
    LKey& current = CurrentKey();
    current.Set(static_cast<uint32_t>(code), (code >> 32) != 0);
    LKeyHandler* handler = view->keyHandler();
    if (event->IsARepeat() ? handler->OnKeyRepeat(current) : handler->OnKeyDown(current))
      return;
    // Without Command the key may also be typed text, so the handler gets it as a character after
    // declining the key press. If it accepts either one, the menu command is not sent.
    if (!(event->ModifierFlags() & appkit::kCommandModifier) &&
        handler->OnChar(LKey::Normalize(current)))
      return;
  }
  SendCommandToWindow(window, command);
}
