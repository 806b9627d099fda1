#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/x11/x11_input_method.h"
#include "platform/x11/x11_modifiers.h"

struct xkb_compose_state;

namespace appkit {

// What a key press types.
struct X11TypedText {
  enum class Kind {
    kKeyCharacters,  // the layout's characters of the key stand (shortcuts, editing keys)
    kText,           // `text`, which the composition or the key's keysym made
    kNothing,        // a key press that types nothing (Alt or Super held)
    kComposition,    // the composition took the key, as an input method filters it: a step of
                     // a sequence (a dead key, Compose), or the key that ended one that makes
                     // nothing; no key press at all
  };
  Kind kind = Kind::kKeyCharacters;
  std::string text;
};

// The text input of the X11 back end: the text that the input method the environment names hands
// over (X11InputMethod); for every other key press (all of them where no input method runs, and
// those it passes on) the keysym the key gives now (Xlib's keyboard map, which follows
// MappingNotify, in the group of the event's state), composed through libxkbcommon's Compose
// tables as other Linux programs compose: dead keys, the Compose key and the user's ~/.XCompose.
// The table is that of the environment's locale (LC_ALL, LC_CTYPE, LANG), read on the first key
// press; it does not depend on the process's own locale, which the program sets for other ends.
// Keys with Alt or Super type nothing, so that they stay shortcuts. Owned by the input translation;
// main thread.
class X11TextInput {
 public:
  explicit X11TextInput(X11Connection& connection) : inputMethod_(connection) {}
  ~X11TextInput();
  X11TextInput(const X11TextInput&) = delete;
  X11TextInput& operator=(const X11TextInput&) = delete;

  X11TypedText ForPress(XKeyEvent event, const X11ModifierMasks& masks);
  // Whether the key gives a modifier's keysym (Shift, Control, Alt, Caps Lock ...) now.
  static bool IsModifierKeyNow(XKeyEvent event);
  // Ends a sequence being composed (the keyboard focus went).
  void Reset();
  // The window is going.
  void Forget(::Window window) { inputMethod_.Forget(window); }

 private:
  bool LoadTable();

  X11InputMethod inputMethod_;
  bool tried_ = false;
  xkb_compose_state* compose_ = nullptr;
};

}  // namespace appkit
