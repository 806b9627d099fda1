#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/hotkeys/hot_keys.h"
#include "platform/x11/x11_connection.h"

namespace hotkeys {

class HotKeyCenter;

// The X11 side of the hot keys: each registration is a passive grab of its key with its
// modifiers on the root window, repeated for every combination of Num Lock and (unless the
// modifiers ask for it) Caps Lock, so that those locks do not matter. The grabbed presses and
// releases arrive on the back end's connection and go to the center. Detectable auto-repeat is on
// (the keyboard back end switches it on), so a held key gives presses and one release. Owned by
// the center; main thread.
class X11HotKeyGrabs {
 public:
  X11HotKeyGrabs(appkit::X11Connection& connection, HotKeyCenter& center);
  ~X11HotKeyGrabs();
  X11HotKeyGrabs(const X11HotKeyGrabs&) = delete;
  X11HotKeyGrabs& operator=(const X11HotKeyGrabs&) = delete;

  // Grabs the key; false, with nothing grabbed, when another client holds one of the variants
  // or the key has no X key code.
  bool Grab(EventHotKeyRef ref, uint32_t keyCode, uint32_t modifiers);
  void Ungrab(EventHotKeyRef ref);

 private:
  struct Grabbed {
    EventHotKeyRef ref;
    unsigned keycode;  // X key code
    unsigned state;    // X modifier state
    bool lockMatters;
    uint16_t keyCode;  // virtual key code
  };

  bool HandleEvent(XEvent& event);
  // While a held hot key keeps the keyboard grabbed, every other key's press and release comes to
  // the root: it goes on to the window that has the focus, as it would without the grab (Escape
  // closes a window while a wind key is held).
  void ForwardToFocus(const XEvent& event);

  appkit::X11Connection& connection_;
  HotKeyCenter& center_;
  appkit::X11Connection::HandlerId handler_ = 0;
  std::vector<Grabbed> grabbed_;
};

}  // namespace hotkeys
