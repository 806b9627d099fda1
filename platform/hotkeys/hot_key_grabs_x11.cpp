/*
 * Turns X key events on the root window into calls on the center. Grab takes a key in all its lock
 * variants or not at all, and records what Ungrab needs to give it back. HandleEvent matches
 * events against those records: presses by key code and modifiers, releases by key code alone.
 * Root key events that match no hot key are put back on the queue for the focus window, if there
 * is one.
 */
#include "platform/hotkeys/hot_key_grabs_x11.h"

#include "platform/appkit/key_codes.h"
#include "platform/hotkeys/hot_key_center.h"
#include "platform/x11/x11_modifiers.h"
#include "platform/x11/x11_presenter.h"

namespace hotkeys {
namespace {

// X numbers keys as the Linux input-event code plus 8.
constexpr int kX11KeycodeOffset = 8;

appkit::X11ModifierMasks Masks() {
  appkit::X11Presenter* presenter = appkit::X11Presenter::Shared();
  return presenter ? presenter->Keyboard().Masks() : appkit::X11ModifierMasks();
}

}  // namespace

X11HotKeyGrabs::X11HotKeyGrabs(appkit::X11Connection& connection, HotKeyCenter& center)
    : connection_(connection), center_(center) {
  handler_ = connection_.AddEventHandler([this](XEvent& event) { return HandleEvent(event); });
}

X11HotKeyGrabs::~X11HotKeyGrabs() {
  // The handler captures this, so it is removed first. Each Ungrab then takes one entry off the
  // list, which ends the loop.
  connection_.RemoveEventHandler(handler_);
  while (!grabbed_.empty())
    Ungrab(grabbed_.back().ref);
}

bool X11HotKeyGrabs::Grab(EventHotKeyRef ref, uint32_t keyCode, uint32_t modifiers) {
  const int evdev = appkit::EvdevCodeForKeyCode(static_cast<uint16_t>(keyCode));
  if (evdev < 0)
    return false;
  const appkit::X11ModifierMasks masks = Masks();
  // For example, evdev code 30 becomes X key code 38.
  const unsigned keycode = static_cast<unsigned>(evdev + kX11KeycodeOffset);
  const unsigned state = appkit::X11StateFromKeyState(modifiers, masks);
  Display* display = connection_.XDisplay();
  // XGrabKey does not return a refusal; it arrives later as a protocol error. The trap therefore
  // spans all the variants, and Finish tells whether one of them failed.
  appkit::X11ErrorTrap trap(display);
  for (unsigned variant : appkit::X11GrabVariants(state, masks))
    XGrabKey(display, static_cast<int>(keycode), variant, connection_.Root(), False, GrabModeAsync,
             GrabModeAsync);
  if (trap.Finish() != 0) {
    // Another client holds (part of) the combination: give back what was taken.
    for (unsigned variant : appkit::X11GrabVariants(state, masks))
      XUngrabKey(display, static_cast<int>(keycode), variant, connection_.Root());
    return false;
  }
  // Recorded only after every variant was granted, so HandleEvent and Ungrab do not meet a partial
  // grab.
  grabbed_.push_back(
      Grabbed{ref, keycode, state, (state & masks.lock) != 0, static_cast<uint16_t>(keyCode)});
  return true;
}

void X11HotKeyGrabs::Ungrab(EventHotKeyRef ref) {
  const appkit::X11ModifierMasks masks = Masks();
  Display* display = connection_.XDisplay();
  for (auto it = grabbed_.begin(); it != grabbed_.end(); ++it) {
    if (it->ref != ref)
      continue;
    for (unsigned variant : appkit::X11GrabVariants(it->state, masks))
      XUngrabKey(display, static_cast<int>(it->keycode), variant, connection_.Root());
    // XUngrabKey only queues its request. The flush sends it now, so another client can take the
    // key without waiting for later traffic.
    XFlush(display);
    grabbed_.erase(it);
    return;
  }
}

bool X11HotKeyGrabs::HandleEvent(XEvent& event) {
  if (event.type != KeyPress && event.type != KeyRelease)
    return false;
  const XKeyEvent& key = event.xkey;
  if (key.window != connection_.Root()) {
    // A keyboard grab of the program's own (an open menu's) took over from a held hot key's: the
    // key's release comes to that grab's window and still ends the hot key.
    if (event.type != KeyRelease)
      return false;
    for (const Grabbed& g : grabbed_) {
      // The held test leaves ordinary releases in the program's own windows alone.
      if (g.keycode == key.keycode && center_.IsHeld(g.keyCode)) {
        center_.KeyReleased(g.keyCode);
        return true;
      }
    }
    return false;
  }
  if (event.type == KeyRelease) {
    // Modifiers are not compared, as they may have been let go before the key.
    for (const Grabbed& g : grabbed_) {
      if (g.keycode == key.keycode) {
        center_.KeyReleased(g.keyCode);
        return true;
      }
    }
    ForwardToFocus(event);
    return true;
  }
  const appkit::X11ModifierMasks masks = Masks();
  for (const Grabbed& g : grabbed_) {
    if (g.keycode == key.keycode && appkit::X11MatchState(key.state, masks, g.lockMatters) ==
                                        appkit::X11MatchState(g.state, masks, g.lockMatters)) {
      center_.KeyPressed(g.ref);
      return true;
    }
  }
  ForwardToFocus(event);
  return true;
}

void X11HotKeyGrabs::ForwardToFocus(const XEvent& event) {
  Display* display = connection_.XDisplay();
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // An event put back for the root would return to HandleEvent and be forwarded again without end.
  if (focus == None || focus == PointerRoot || focus == connection_.Root())
    return;
  XEvent forwarded = event;
  // With the window changed, HandleEvent no longer takes the event for one on the root and returns
  // false for it.
  forwarded.xkey.window = focus;
  forwarded.xkey.subwindow = None;
  XPutBackEvent(display, &forwarded);
}

}  // namespace hotkeys
