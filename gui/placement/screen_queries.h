#pragma once

namespace appkit {
class View;
}
class LMacWindow;

// Screens and windows in desktop pixels: device pixels with the origin at the top-left corner of
// the primary display and y downwards (platform/appkit/screen_coordinates.h makes the one
// conversion). With no display at all every query answers zeros. Main thread only.

// A rectangle of desktop pixels; right = left + width, bottom = top + height.
struct LScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const LScreenRect&) const = default;
};

// The visible frame (without menu bar and dock) of the display that shows the view's window, or
// of the main display when the window is on none.
LScreenRect GetScreenRect(appkit::View* view);
// The same for the display's full frame.
LScreenRect GetScreenFrame(appkit::View* view);
// Index 0: the whole desktop (the union of the displays that mirror no other; with one display,
// that display). Index i >= 1: display i - 1 of the screen list. Zeros for any other index.
LScreenRect GetMonitorRect(int index);
// The top-left corner of the window's frame (a page: of its scroll container, else of its view).
void GetWindowPosition(const LMacWindow& window, int* x, int* y);
// The window's frame size in pixels, rounded half up. A page: its scroll container's size
// (rounded half up) when it has a scroll-window object with either scroll flag set, else its own
// view's (truncated).
void GetWindowPixelSize(const LMacWindow& window, int* width, int* height);
// The backing scale of the view's window while that is on a screen, else of the main screen;
// never below 1.
double ViewBackingScale(const appkit::View* view);
