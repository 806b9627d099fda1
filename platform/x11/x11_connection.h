#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace appkit {

// One connection to the X server, driven by the main run loop: its descriptor is watched, and
// before the loop sleeps Xlib's output is flushed and events that Xlib has already read into its
// own queue are dispatched (the descriptor would not report them again). Events go to the
// handlers in the order they were added until one takes the event. Atoms are interned once.
//
// Losing the server ends the process (Xlib allows nothing else); protocol errors are reported on
// stderr, or caught by an X11ErrorTrap. The back end owns the main connection; main thread.
class X11Connection {
 public:
  using HandlerId = uint64_t;
  // Returns true when it took the event.
  using EventHandler = std::function<bool(XEvent& event)>;

  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // Opens the display (null: DISPLAY); null when there is none or it cannot be reached.
  static std::unique_ptr<X11Connection> Open(const char* displayName);
  // The connection the window system back end runs on; null when headless.
  static X11Connection* Main();
  static void SetMain(X11Connection* connection);

  Display* XDisplay() const { return display_; }
  ::Window Root() const { return root_; }
  int ScreenNumber() const { return screen_; }
  Atom GetAtom(const char* name);

  // Extension event bases; -1 when the server lacks the extension.
  int XkbEventBase() const { return xkbEventBase_; }
  int XFixesEventBase() const { return xfixesEventBase_; }
  int RandrEventBase() const { return randrEventBase_; }

  HandlerId AddEventHandler(EventHandler handler);
  void RemoveEventHandler(HandlerId id);
  // Runs first on every event dispatched, before the handlers; true keeps the event from them (an
  // input method's filter). Null for none.
  void SetEventFilter(EventHandler filter) { filter_ = std::move(filter); }

  // Watches the descriptor on the main run loop and installs the before-wait hook.
  void AttachToMainLoop();
  // Dispatches every event that is queued or can be read without waiting.
  void DispatchPendingEvents();
  // Waits up to timeoutMs for an event that `match` accepts, takes it out of the queue and
  // leaves every other event queued. False on time-out.
  bool WaitForEvent(const std::function<bool(const XEvent&)>& match, int timeoutMs, XEvent* out);
  // A current server timestamp (a zero-length property change on a window of ours reports it);
  // CurrentTime when the server does not answer in time.
  Time ServerTime();
  // The timestamp of the newest user input seen (CurrentTime before any).
  Time LastInputTime() const { return lastInputTime_; }
  // An unmapped window of ours for selections and timestamps.
  ::Window UtilityWindow() const { return utilityWindow_; }

  // Whether a window manager that follows the EWMH runs (looked up again when it changes).
  bool HasWindowManager();
  // Whether the window manager lists the atom in _NET_SUPPORTED.
  bool WindowManagerSupports(const char* atomName);

 private:
  explicit X11Connection(Display* display);
  void Dispatch(XEvent& event);

  Display* display_;
  ::Window root_;
  int screen_;
  ::Window utilityWindow_ = 0;
  int xkbEventBase_ = -1;
  int xfixesEventBase_ = -1;
  int randrEventBase_ = -1;
  std::unordered_map<std::string, Atom> atoms_;
  struct Handler {
    HandlerId id;
    std::shared_ptr<EventHandler> handler;
  };
  std::vector<Handler> handlers_;
  HandlerId nextHandlerId_ = 1;
  EventHandler filter_;
  uint64_t watchId_ = 0;
  uint64_t hookId_ = 0;
  bool drainPosted_ = false;
  Time lastInputTime_ = CurrentTime;
  int wmKnown_ = -1;  // -1 not looked up yet, else 0 or 1
  std::vector<Atom> wmSupported_;
};

// Tells the requestor of a selection conversion that it is done: `property` holds the answer, or
// None when the conversion was refused.
void SendSelectionNotify(Display* display, const XSelectionRequestEvent& request, Atom property);

// Catches the protocol errors of the requests made while it lives (on its display) instead of
// reporting them. Finish() waits for the server to answer everything sent and gives the first
// error code, 0 for none. Any thread.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  int Finish();

 private:
  Display* display_;
  bool finished_ = false;
  int error_ = 0;
};

}  // namespace appkit
