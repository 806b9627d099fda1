#pragma once

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace appkit {

class X11Connection;

// The input method that the environment names for the languages a keyboard alone does not type
// (XMODIFIERS="@im=NAME": IBus, fcitx ... through the XIM protocol). Each of our windows that
// takes the keyboard focus gets an input context of the root-window style: the input method shows
// what is being composed in a window of its own and hands the finished text back as a key press
// of keycode 0. Every event of the connection passes through Filter() before any handler sees it,
// as XIM asks: a key the input method takes reaches no handler, and neither does the release of a
// key whose press it took. With no input method named ("none" and "local" name none) or none
// reachable, nothing is opened and keys compose through the Compose tables (X11TextInput). An
// input method that starts later, or again after it went away, is taken up as soon as it
// registers on the root window; one that goes away leaves the keys to the Compose tables.
// Owned by the text input; main thread.
class X11InputMethod {
 public:
  explicit X11InputMethod(X11Connection& connection);
  ~X11InputMethod();
  X11InputMethod(const X11InputMethod&) = delete;
  X11InputMethod& operator=(const X11InputMethod&) = delete;

  // Whether an input method is open now.
  bool IsOpen() const { return method_ != nullptr; }
  // Whether the key press is the input method's hand-over of text rather than a key.
  static bool IsCommit(const XKeyEvent& event) {
    return event.type == KeyPress && event.keycode == 0;
  }
  // The text that an input method's hand-over carries; empty when it carries none.
  std::string CommittedText(XKeyEvent& event);
  // The window is going: its input context goes with it.
  void Forget(::Window window);

 private:
  // Runs before the handlers on every event: the input contexts follow the keyboard focus, and
  // the input method filters the event. True when the input method took it.
  bool Filter(XEvent& event);
  void FollowFocus(const XFocusChangeEvent& event);
  bool FilterKey(const XKeyEvent& event, bool taken);
  // Opens the named input method (Xlib's instantiate callback: it registered on the root window).
  void Open();
  // The input method went away: Xlib has freed it and its contexts.
  void Closed();
  // The window's input context, made on first use; null without an input method.
  XIC ContextOf(::Window window);
  static void OnInstantiate(Display* display, XPointer self, XPointer);
  static void OnDestroy(XIM method, XPointer self, XPointer);

  X11Connection& connection_;
  bool named_ = false;  // XMODIFIERS names an input method
  XIM method_ = nullptr;
  XIMStyle style_ = 0;
  std::map<::Window, XIC> contexts_;
  // Our window that holds the keyboard focus; 0 for none.
  ::Window focused_ = 0;
  // The keycodes whose press the input method took, until their release.
  std::set<unsigned> pressesTaken_;
};

}  // namespace appkit
