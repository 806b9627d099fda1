#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_modifiers.h"

struct xkb_context;
struct xkb_keymap;

namespace appkit {

// The server's keyboard: its keymap, read through libxkbcommon, becomes the selected
// KeyboardLayout (in the active group), and again after XKB reports a new keyboard, a new map
// or another group, each real change followed by the input-source-changed notification. Also
// reads which X modifier bits play which role, switches on detectable auto-repeat (a held key
// repeats its presses without releases between them) and answers the current modifier state.
// Owned by the back end; main thread.
class X11Keyboard {
 public:
  explicit X11Keyboard(X11Connection& connection);
  ~X11Keyboard();
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  // False when the server has no usable XKB (the headless layout then stays).
  bool Start();
  const X11ModifierMasks& Masks() const { return masks_; }
  // The held modifiers and locks now, as event modifier flags.
  uint64_t QueryModifierFlags();

 private:
  bool HandleEvent(XEvent& event);
  void ScheduleReload();
  // Reads keymap and group; installs them when either differs from what is installed.
  void Reload();
  void ReadModifierMasks();

  X11Connection& connection_;
  X11Connection::HandlerId handler_ = 0;
  xkb_context* context_ = nullptr;
  int32_t deviceId_ = -1;
  X11ModifierMasks masks_;
  // The keymap installed last (a reference of our own): its text, which a reload compares, is
  // written out only when a reload happens, never at start.
  xkb_keymap* installedKeymap_ = nullptr;
  uint32_t installedGroup_ = 0;
  bool reloadPosted_ = false;
  // Ends posted reloads that outlive this object.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace appkit
