/*
 * Translates between the platform's virtual key codes and the Linux evdev codes by searching one
 * table in both directions. Because both lookups read the same rows, a key added there works both
 * ways at once. Codes stand for positions on the keyboard, not for characters, so the active
 * layout plays no part here.
 */
#include "platform/appkit/key_codes.h"

#include <linux/input-event-codes.h>

namespace appkit {
namespace {

// One key under its two numbers. Each number should occur in one row only, since the lookups stop
// at the first match and a later duplicate would not be found.
struct KeyPair {
  uint16_t keyCode;
  // The kernel's own number, without the offset of 8 that X11 key codes carry.
  int evdev;
};

// Positions of the ANSI/ISO keyboard; keys of the same place share a row. The Ctrl keys are the
// Command keys and the Super keys the Control keys, as the modifier flags have them under X11.
constexpr KeyPair kKeys[] = {
    {kKeyA, KEY_A},
    {kKeyS, KEY_S},
    {kKeyD, KEY_D},
    {kKeyF, KEY_F},
    {kKeyH, KEY_H},
    {kKeyG, KEY_G},
    {kKeyZ, KEY_Z},
    {kKeyX, KEY_X},
    {kKeyC, KEY_C},
    {kKeyV, KEY_V},
    {kKeyIsoSection, KEY_102ND},
    {kKeyB, KEY_B},
    {kKeyQ, KEY_Q},
    {kKeyW, KEY_W},
    {kKeyE, KEY_E},
    {kKeyR, KEY_R},
    {kKeyY, KEY_Y},
    {kKeyT, KEY_T},
    {kKey1, KEY_1},
    {kKey2, KEY_2},
    {kKey3, KEY_3},
    {kKey4, KEY_4},
    {kKey6, KEY_6},
    {kKey5, KEY_5},
    {kKeyEqual, KEY_EQUAL},
    {kKey9, KEY_9},
    {kKey7, KEY_7},
    {kKeyMinus, KEY_MINUS},
    {kKey8, KEY_8},
    {kKey0, KEY_0},
    {kKeyRightBracket, KEY_RIGHTBRACE},
    {kKeyO, KEY_O},
    {kKeyU, KEY_U},
    {kKeyLeftBracket, KEY_LEFTBRACE},
    {kKeyI, KEY_I},
    {kKeyP, KEY_P},
    {kKeyReturn, KEY_ENTER},
    {kKeyL, KEY_L},
    {kKeyJ, KEY_J},
    {kKeyQuote, KEY_APOSTROPHE},
    {kKeyK, KEY_K},
    {kKeySemicolon, KEY_SEMICOLON},
    {kKeyBackslash, KEY_BACKSLASH},
    {kKeyComma, KEY_COMMA},
    {kKeySlash, KEY_SLASH},
    {kKeyN, KEY_N},
    {kKeyM, KEY_M},
    {kKeyPeriod, KEY_DOT},
    {kKeyTab, KEY_TAB},
    {kKeySpace, KEY_SPACE},
    {kKeyGrave, KEY_GRAVE},
    {kKeyDelete, KEY_BACKSPACE},
    {kKeyEscape, KEY_ESC},
    {kKeyRightCommand, KEY_RIGHTCTRL},
    {kKeyCommand, KEY_LEFTCTRL},
    {kKeyShift, KEY_LEFTSHIFT},
    {kKeyCapsLock, KEY_CAPSLOCK},
    {kKeyOption, KEY_LEFTALT},
    {kKeyControl, KEY_LEFTMETA},
    {kKeyRightShift, KEY_RIGHTSHIFT},
    {kKeyRightOption, KEY_RIGHTALT},
    {kKeyRightControl, KEY_RIGHTMETA},
    {kKeyFunction, KEY_FN},
    {kKeyF17, KEY_F17},
    {kKeyKeypadDecimal, KEY_KPDOT},
    {kKeyKeypadMultiply, KEY_KPASTERISK},
    {kKeyKeypadPlus, KEY_KPPLUS},
    {kKeyKeypadClear, KEY_NUMLOCK},
    {kKeyVolumeUp, KEY_VOLUMEUP},
    {kKeyVolumeDown, KEY_VOLUMEDOWN},
    {kKeyMute, KEY_MUTE},
    {kKeyKeypadDivide, KEY_KPSLASH},
    {kKeyKeypadEnter, KEY_KPENTER},
    {kKeyKeypadMinus, KEY_KPMINUS},
    {kKeyF18, KEY_F18},
    {kKeyF19, KEY_F19},
    {kKeyKeypadEquals, KEY_KPEQUAL},
    {kKeyKeypad0, KEY_KP0},
    {kKeyKeypad1, KEY_KP1},
    {kKeyKeypad2, KEY_KP2},
    {kKeyKeypad3, KEY_KP3},
    {kKeyKeypad4, KEY_KP4},
    {kKeyKeypad5, KEY_KP5},
    {kKeyKeypad6, KEY_KP6},
    {kKeyKeypad7, KEY_KP7},
    {kKeyF20, KEY_F20},
    {kKeyKeypad8, KEY_KP8},
    {kKeyKeypad9, KEY_KP9},
    {kKeyF5, KEY_F5},
    {kKeyF6, KEY_F6},
    {kKeyF7, KEY_F7},
    {kKeyF3, KEY_F3},
    {kKeyF8, KEY_F8},
    {kKeyF9, KEY_F9},
    {kKeyF11, KEY_F11},
    {kKeyF13, KEY_F13},
    {kKeyF16, KEY_F16},
    {kKeyF14, KEY_F14},
    {kKeyF10, KEY_F10},
    {kKeyContextMenu, KEY_COMPOSE},
    {kKeyF12, KEY_F12},
    {kKeyF15, KEY_F15},
    {kKeyHelp, KEY_INSERT},  // the key in the Help position of PC keyboards
    {kKeyHome, KEY_HOME},
    {kKeyPageUp, KEY_PAGEUP},
    {kKeyForwardDelete, KEY_DELETE},
    {kKeyF4, KEY_F4},
    {kKeyEnd, KEY_END},
    {kKeyF2, KEY_F2},
    {kKeyPageDown, KEY_PAGEDOWN},
    {kKeyF1, KEY_F1},
    {kKeyLeftArrow, KEY_LEFT},
    {kKeyRightArrow, KEY_RIGHT},
    {kKeyDownArrow, KEY_DOWN},
    {kKeyUpArrow, KEY_UP},
};

}  // namespace

// Gives -1 for a key code without a row, so callers have to check before they use the result as a
// key. The search is linear, which is cheap for a table of this size.
int EvdevCodeForKeyCode(uint16_t keyCode) {
  for (const KeyPair& k : kKeys)
    if (k.keyCode == keyCode)
      return k.evdev;
  return -1;
}

// The reverse lookup. It returns int rather than uint16_t so that -1, for an evdev code without a
// row, cannot be mistaken for a key code. A PC's Insert key comes back as kKeyHelp, as the table
// pairs the two.
int KeyCodeForEvdevCode(int evdevCode) {
  for (const KeyPair& k : kKeys)
    if (k.evdev == evdevCode)
      return k.keyCode;
  return -1;
}

bool IsModifierKeyCode(uint16_t keyCode) {
  // Relies on the modifier codes forming one unbroken run from the right Command key to the Fn
  // key. Caps Lock and Fn lie within it and so count as modifiers.
  return keyCode >= kKeyRightCommand && keyCode <= kKeyFunction;
}

}  // namespace appkit
