#include "platform/x11/x11_menu_keys.h"

#include <gtest/gtest.h>

namespace appkit {
namespace {

// What comes between an Alt's press and its release and makes it no tap of Alt alone: a press, a
// focus change of any kind, and the pointer taken by a grab or given back (a window manager's
// Alt+drag grabs it on a press that never reaches us); the pointer only moving over our windows
// leaves the tap as it is.
TEST(X11MenuKeysTest, PressesFocusChangesAndGrabsBreakALoneAltTap) {
  struct Case {
    const char* what;
    int type;
    int mode;  // of a crossing or a focus change
    bool breaks;
  };
  const Case cases[] = {
      {"a pointer press", ButtonPress, NotifyNormal, true},
      {"a pointer release", ButtonRelease, NotifyNormal, true},
      {"the focus going", FocusOut, NotifyNormal, true},
      {"the keyboard grabbed away", FocusOut, NotifyGrab, true},
      {"the keyboard given back", FocusIn, NotifyUngrab, true},
      {"the pointer grabbed away", LeaveNotify, NotifyGrab, true},
      {"the pointer given back", EnterNotify, NotifyUngrab, true},
      {"the pointer leaving", LeaveNotify, NotifyNormal, false},
      {"the pointer coming in", EnterNotify, NotifyNormal, false},
      {"the pointer moving", MotionNotify, NotifyNormal, false},
      {"a window drawn", Expose, NotifyNormal, false},
  };
  for (const Case& c : cases) {
    XEvent event{};
    event.type = c.type;
    if (c.type == EnterNotify || c.type == LeaveNotify)
      event.xcrossing.mode = c.mode;
    else if (c.type == FocusIn || c.type == FocusOut)
      event.xfocus.mode = c.mode;
    EXPECT_EQ(c.breaks, X11MenuKeys::BreaksAltTap(event)) << c.what;
  }
}

}  // namespace
}  // namespace appkit
