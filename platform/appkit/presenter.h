#pragma once

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace appkit {

class Window;

// What changed about a window, as the model tells its presentation.
enum class WindowChange {
  kOrder,    // shown, hidden, ordered front or back, miniaturised or back, closed
  kFrame,    // moved or sized (also zoom and full screen)
  kStyle,    // style mask
  kTitle,    // title text
  kLevel,    // window level
  kParent,   // became or stopped being a child window
  kKey,      // became the key window
  kContent,  // its content was drawn anew (Window::DisplayedContent)
};

// The presentation of the model on a real window system (the X11 back end). The model calls it
// after each change; headless there is none and the model is the whole truth. The back end that
// connects installs itself and stays for the life of the process. Main thread.
class Presenter {
 public:
  virtual ~Presenter() = default;

  // The installed presenter; null when headless.
  static Presenter* Current();
  static void Install(Presenter* presenter);

  virtual void WindowChanged(Window& window, WindowChange change) = 0;
  // The window object is being destroyed: whatever presents it goes.
  virtual void WindowDestroyed(Window& window) = 0;
  // The current cursor or its hide count changed.
  virtual void CursorChanged() = 0;
  // The held modifier keys (event modifier flags) as the window system knows them now; false
  // leaves the answer to the model's last event.
  virtual bool QueryModifierFlags(uint64_t* flags) = 0;
  // The pointer position in screen coordinates; false leaves it to the model.
  virtual bool QueryMouseLocation(gfx::Point* screenPoint) = 0;
  // While a window is given, other applications' left presses are to reach the application's
  // global monitors (a window system shows them only to a client that grabs the pointer, for
  // that window); null ends it. Headless there are none but the ones posted to the application.
  virtual void GrabPointerForGlobalEvents(Window* /*window*/) {}
  // While a window is given (an open menu's), every key of the display comes to the application
  // as that window's, wherever the keyboard focus is; null gives the keyboard back.
  virtual void GrabKeyboardForMenu(Window* /*window*/) {}
  // Raises the application's windows above every other client's, in the model's order, and gives
  // `window` the keyboard focus, as the user asked from outside the program (another start handing
  // over). Another client's window that covers ours is no part of the model, so the window system
  // is asked even when the model's order has not changed. Headless the model is already the truth.
  virtual void RaiseAndActivate(Window& /*window*/) {}
};

// Tells the installed presenter, if there is one.
void PresentWindowChange(Window& window, WindowChange change);
void GrabPointerForGlobalEvents(Window* window);
void GrabKeyboardForMenu(Window* window);
// The window last given to GrabPointerForGlobalEvents; null when none is (or it has gone).
Window* WindowGrabbingPointerForGlobalEvents();
void RaiseAndActivate(Window& window);

}  // namespace appkit
