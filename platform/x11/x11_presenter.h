#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>

#include "platform/appkit/presenter.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_cursors.h"
#include "platform/x11/x11_dnd.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_window.h"

namespace appkit {

// The X11 back end: presents the model's windows as X windows on the display named by DISPLAY
// and feeds the server's input, screens, keyboard and clipboard back into the model. Changes the
// model reports are gathered and applied once per run-loop pass. Global event monitors fire
// only while the pointer is grabbed for them (GrabPointerForGlobalEvents): a press outside our
// windows then reaches them as a global event. That grab and a menu's keyboard grab are held for
// as long as they are wanted: one that the server ends (its window unmapped) is taken again.
// Started once by the program (headless stays when it is not); it then lives as long as the
// process. Main thread.
class X11Presenter : public Presenter {
 public:
  // Connects to DISPLAY and installs the back end; false, leaving the model headless, when
  // DISPLAY is unset or its server cannot be reached. A second call answers whether one runs.
  static bool Start();
  // The running back end; null when headless.
  static X11Presenter* Shared();

  X11Connection& Connection() { return *connection_; }
  X11Screens& Screens() { return *screens_; }
  X11Keyboard& Keyboard() { return *keyboard_; }
  X11Cursors& Cursors() { return *cursors_; }
  X11Clipboard& Clipboard() { return *clipboard_; }
  X11Dnd& Dnd() { return *dnd_; }

  // The X window of a model window; 0 when it has none (yet). For tests and diagnostics.
  ::Window XWindowOf(const Window& window) const;
  X11Window* ForXWindow(::Window xid) const;
  // The X side of a model window; null before its first change reaches the back end.
  X11Window* ForModel(const Window& window) const;
  // Whether one of our windows has the keyboard focus.
  bool HoldsFocus() const { return focused_ != 0; }

  // Presenter.
  void WindowChanged(Window& window, WindowChange change) override;
  void WindowDestroyed(Window& window) override;
  void CursorChanged() override;
  bool QueryModifierFlags(uint64_t* flags) override;
  bool QueryMouseLocation(gfx::Point* screenPoint) override;
  void GrabPointerForGlobalEvents(Window* window) override;
  void GrabKeyboardForMenu(Window* window) override;
  void RaiseAndActivate(Window& window) override;

  // For X11Window: the window's X id is known or gone; schedule a sync pass.
  void Register(X11Window& window);
  void Unregister(X11Window& window);
  void ScheduleSync();
  // The window is about to leave the screen (unmapped, withdrawn, iconified or destroyed).
  void WindowLeavesScreen(const X11Window& window);
  // The window asked the server for the keyboard focus; its FocusIn may not have come yet.
  void FocusRequested(const X11Window& window) { focusRequested_ = window.XId(); }

 private:
  X11Presenter() = default;
  bool Connect();
  bool HandleEvent(XEvent& event);
  void HandleFocus(X11Window& window, const XFocusChangeEvent& event);
  void CheckFocusLeft();
  // Whether the key window is another one than `focused`, shown or about to be, that has yet to
  // ask for the focus.
  bool KeyWindowWaitsForTheFocus(const Window& focused) const;
  void SyncAll();
  void Restack();
  // A press on a window that a modal run blocks: a window manager may have raised it and given it
  // the keyboard. The modal window goes back on top of our windows and takes the keyboard.
  void BringModalWindowBack();
  // Takes or gives up the pointer grab as grabWanted_ asks (once the window is shown).
  void UpdatePointerGrab();
  // Takes or gives up the keyboard grab as keyboardGrabWanted_ asks (once the window is shown).
  void UpdateKeyboardGrab();
  // The window was unmapped or destroyed: a grab it held is gone.
  void GrabWindowUnviewable(::Window xid);
  // The server reported that the keyboard grab left the window (FocusOut, NotifyUngrab): however
  // it ended (the window unmapped, for one), our grab is no longer held there.
  void KeyboardGrabEnded(const X11Window& window);
  // A pointer event the grab brought from outside our windows: a press goes to the global
  // monitors, and that press's drags and release to nobody. False for our windows' own events.
  bool HandleOutsidePointer(const XEvent& event);

  std::unique_ptr<X11Connection> connection_;
  std::unique_ptr<X11Screens> screens_;
  std::unique_ptr<X11Keyboard> keyboard_;
  std::unique_ptr<X11Cursors> cursors_;
  std::unique_ptr<X11Clipboard> clipboard_;
  std::unique_ptr<X11Input> input_;
  std::unique_ptr<X11Dnd> dnd_;
  // By model window number; the objects live until their model window is destroyed.
  std::map<int, std::unique_ptr<X11Window>> windows_;
  std::map<::Window, X11Window*> byXId_;
  bool syncPosted_ = false;
  bool restackWanted_ = false;
  // The model window (number) to activate after the next restack; 0 for none.
  int activateWanted_ = 0;
  std::vector<::Window> stacked_;
  ::Window focused_ = 0;
  // The window last asked to take the focus, until its FocusIn comes or it leaves the screen.
  ::Window focusRequested_ = 0;
  bool focusCheckPosted_ = false;
  // Our focused window (or the one about to be) left the screen: the focus that the server sends
  // back to the root passes on to our key window instead of leaving the application.
  bool focusPassesOn_ = false;
  // The model window (number) the pointer is to be grabbed for; 0 for none.
  int grabWanted_ = 0;
  ::Window grabbed_ = 0;
  bool outsidePressHeld_ = false;
  // The model window (number) the keyboard is to be grabbed for; 0 for none.
  int keyboardGrabWanted_ = 0;
  ::Window keyboardGrabbed_ = 0;
  bool keyboardGrabRetrying_ = false;  // a retry of a refused grab is posted
  // Dropped when the presenter goes, so that a posted retry finds it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace appkit
