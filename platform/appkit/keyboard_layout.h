#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace appkit {

// Posted (object: null) when the selected keyboard layout changes.
constexpr char kInputSourceChangedNotification[] =
    "com.apple.Carbon.TISNotifySelectedKeyboardInputSourceChanged";

// The name of the layout used when nothing else was selected.
constexpr char kDefaultKeyboardLayout[] = "us";

// A keyboard layout: which character each key position (virtual key code) gives under a modifier
// state, and back. Headless it is a named XKB layout of the system's keyboard data ("us", "de");
// with a window system it is the server's keymap in its active group. Option acts as the
// third-level (AltGr) shift, Command as the Super modifier. Main thread for the selected layout;
// a loaded layout object is usable by one thread at a time.
class KeyboardLayout {
 public:
  ~KeyboardLayout();
  KeyboardLayout(const KeyboardLayout&) = delete;
  KeyboardLayout& operator=(const KeyboardLayout&) = delete;

  // Loads an XKB layout by name (optionally "layout(variant)"); null when it is unknown.
  static std::unique_ptr<KeyboardLayout> Load(const std::string& name);
  // The selected layout (kDefaultKeyboardLayout until another is selected). Main thread.
  static KeyboardLayout& Current();
  // Selects another layout and posts kInputSourceChangedNotification; false (and no change) when
  // the layout is unknown. Main thread.
  [[nodiscard]] static bool Select(const std::string& name);
  // A layout of a compiled keymap in one of its groups (layouts); takes over the references to
  // context and keymap (released again when it fails). Null when the keymap has no such group.
  static std::unique_ptr<KeyboardLayout> Adopt(const std::string& name,
                                               xkb_context* context,
                                               xkb_keymap* keymap,
                                               uint32_t group);
  // Makes the layout the selected one and posts kInputSourceChangedNotification (the window
  // system's keymap or group changed). Main thread.
  static void Install(std::unique_ptr<KeyboardLayout> layout);

  const std::string& Name() const { return name_; }
  // The character that the key gives with the modifier flags (event flags: Shift, Caps Lock,
  // Option, Control, Command); 0 when it gives none.
  char32_t Translate(uint16_t keyCode, uint64_t modifierFlags) const;
  // The first key position, in virtual key code order, that gives the character unshifted,
  // shifted, with Caps Lock, with Option or with Option and Shift; -1 when no key does. The
  // first call tables every key's characters (a menu asks for each of its shortcuts).
  int KeyCodeForCharacter(char32_t character) const;
  // Whether Command changes which characters the keys give (true for layouts that switch to a
  // Latin layout under Command).
  bool CommandChangesLayout() const;

 private:
  KeyboardLayout() = default;
  // Creates the state and finds the modifiers once context and keymap are set.
  [[nodiscard]] bool Prepare();

  std::string name_;
  uint32_t group_ = 0;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  uint32_t shift_ = 0, lock_ = 0, control_ = 0, levelThree_ = 0, super_ = 0;
  // Character to the first key code that gives it; filled by the first KeyCodeForCharacter.
  mutable std::unordered_map<char32_t, int> keyCodes_;
};

}  // namespace appkit
