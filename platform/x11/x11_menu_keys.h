#pragma once

#include <X11/Xlib.h>

namespace appkit {

class Window;
struct X11ModifierMasks;

// The keyboard's ways into the menu strip (X11MenuBar) of the program's main window, as a Linux
// desktop has them: F10 (and Ctrl+F2) opens the strip's first menu, Alt with a title's mnemonic
// letter opens that title's menu, and Alt pressed and released alone opens the first menu. These
// keys are taken before the window sees them, and only while the strip's window has the keyboard
// and neither a modal run nor a menu tracking is under way. AltGr (the third-level shift) is no
// Alt here: it types its characters. Owned by the input; main thread.
class X11MenuKeys {
 public:
  // A key event of one of our windows; true when it opened a menu (the key goes no further).
  bool HandleKey(Window& window, const XKeyEvent& event, const X11ModifierMasks& masks);
  // Any other event of one of our windows: one that tells of a press, a focus change or a grab
  // (BreaksAltTap) makes an Alt held now no tap of Alt alone.
  void HandleOtherEvent(const XEvent& event) {
    if (BreaksAltTap(event))
      Reset();
  }
  // A pointer press, or the keyboard focus came or went: an Alt held now is no tap of Alt alone.
  void Reset() { altTapKeycode_ = 0; }
  // Whether the event tells that something came between an Alt's press and its release: a pointer
  // button, the keyboard focus moving, or the pointer or keyboard taken by a grab or given back
  // (a window manager's Alt+drag grabs the pointer, and often the keyboard, without a press ever
  // reaching us).
  static bool BreaksAltTap(const XEvent& event);

 private:
  // The X key code of an Alt key pressed alone and not yet released; 0 for none.
  unsigned altTapKeycode_ = 0;
};

}  // namespace appkit
