#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <set>

#include "platform/graphics/geometry.h"
#include "platform/x11/x11_menu_keys.h"
#include "platform/x11/x11_text_input.h"
#include "platform/x11/x11_title_bar.h"

namespace appkit {

class X11Presenter;
class X11Window;

// Turns the server's pointer and key events on our windows into the model's events, posted to
// the application's queue: buttons 1, 2, 3 as left, other and right, buttons 4 to 7 as wheel
// steps of one line (no precise deltas), click counts from the double-click interval, modifier
// flags through the one modifier table, X key codes (Linux input codes plus 8) as virtual key
// codes with their characters from the selected layout and the text they type from the text input
// (composed, or nothing with Alt or Super), held keys repeating as repeats, and modifier keys as
// flags-changed events; the keys that open the menu strip's menus go there instead (X11MenuKeys).
// Presses on our title bar work its buttons and move the
// window (through the window manager where it offers that); the bottom-right corner of a
// resizable window sizes it. Owned by the presenter; main thread.
class X11Input {
 public:
  explicit X11Input(X11Presenter& presenter);

  void HandleButton(X11Window& window, const XButtonEvent& event);
  void HandleMotion(X11Window& window, const XMotionEvent& event);
  void HandleCrossing(X11Window& window, const XCrossingEvent& event);
  void HandleKey(X11Window& window, const XKeyEvent& event);
  // Every event of our windows but a key's, before it is handled: a press, a focus change or a
  // grab between an Alt's press and release makes it no tap of Alt alone.
  void NoteEvent(const XEvent& event) { menuKeys_.HandleOtherEvent(event); }
  // The window is going: forget what refers to it.
  void Forget(const X11Window& window);
  // The keyboard focus came or went: keys held now were pressed elsewhere, and a sequence being
  // composed ends.
  void ForgetKeys() {
    keysDown_.clear();
    menuKeys_.Reset();
    textInput_.Reset();
  }

 private:
  enum class Drag { kNone, kMove, kResize, kTitleButton };

  bool BeginWindowDrag(X11Window& window, const XButtonEvent& event, TitleBarPart part);
  void PostMouse(X11Window& window, int type, double x, double y, unsigned state, int clicks);

  X11Presenter& presenter_;
  std::set<unsigned> keysDown_;
  X11MenuKeys menuKeys_;
  X11TextInput textInput_;
  // Click counting.
  Time lastPressTime_ = 0;
  unsigned lastPressButton_ = 0;
  ::Window lastPressWindow_ = 0;
  gfx::Point lastPressRoot_;
  int clickCount_ = 0;
  // A drag of our own frame (title bar, resize corner).
  Drag drag_ = Drag::kNone;
  ::Window dragWindow_ = 0;
  TitleBarPart pressedPart_ = TitleBarPart::kNone;
  gfx::Point dragStartRoot_;
  gfx::Rect dragStartFrame_;
};

}  // namespace appkit
