#include "platform/x11/x11_menu_keys.h"

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/appkit/application.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_modifiers.h"

namespace appkit {
namespace {

bool IsAltKeysym(KeySym keysym) {
  return keysym == XK_Alt_L || keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R;
}

// Whether the strip of the window may open a menu from the keyboard now.
bool StripTakesKeys(const Window& window) {
  const Application& app = Application::Shared();
  return app.MenuBarWindow() == &window && X11MenuBar::HeightPt(window) > 0 && !app.ModalWindow() &&
         !MenuTracker::Current();
}

}  // namespace

bool X11MenuKeys::BreaksAltTap(const XEvent& event) {
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
    case FocusIn:
    case FocusOut:
      return true;
    case EnterNotify:
    case LeaveNotify:
      return event.xcrossing.mode == NotifyGrab || event.xcrossing.mode == NotifyUngrab;
    default:
      return false;
  }
}

bool X11MenuKeys::HandleKey(Window& window, const XKeyEvent& event, const X11ModifierMasks& masks) {
  // The key as the first level of its layout gives it: a letter in lower case, F10, Alt_L.
  XKeyEvent plain = event;
  const KeySym keysym = XLookupKeysym(&plain, 0);
  const unsigned held =
      event.state & (masks.shift | masks.control | masks.alt | masks.super | masks.levelThree);
  if (event.type == KeyRelease) {
    const bool tap = altTapKeycode_ == event.keycode;
    if (tap)
      altTapKeycode_ = 0;
    if (!tap || !StripTakesKeys(window))
      return false;
    X11MenuBar::OpenItem(window, X11MenuBar::FirstItem(window));
    return false;  // the release of Alt still clears its flag
  }
  altTapKeycode_ = IsAltKeysym(keysym) && held == 0 ? event.keycode : 0;
  if (!StripTakesKeys(window))
    return false;
  int item = -1;
  if ((keysym == XK_F10 && held == 0) || (keysym == XK_F2 && held == masks.control))
    item = X11MenuBar::FirstItem(window);
  else if (held == masks.alt)
    item =
        X11MenuBar::ItemOfMnemonic(window, xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym)));
  if (item < 0)
    return false;
  X11MenuBar::OpenItem(window, item);
  return true;
}

}  // namespace appkit
