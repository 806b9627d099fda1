#pragma once

#include "platform/appkit/screen.h"
#include "platform/graphics/geometry.h"

namespace appkit {

// The one conversion between screen points and desktop pixels.
//
// Screen points: the global coordinate system of Screen (origin bottom-left of the primary screen,
// y upwards). Desktop pixels: device pixels with the origin at the top-left corner of the primary
// screen and y downwards. Each screen maps its own points with its own backing scale:
// - the primary screen and screens beside it on the left or above scale their points directly;
// - a screen that starts at or right of the primary screen's right edge continues after the
//   primary screen's pixel width;
// - a screen that lies wholly below the primary screen continues after its pixel height.
// So screens of different scales never overlap in desktop pixels, and a rectangle that lies on one
// screen converts there and back exactly.
//
// Converts a rectangle in screen points on `screen` (null: the screen that contains the
// rectangle's origin, else the primary) into desktop pixels. With no screen at all: all zero.
gfx::Rect ScreenRectToDesktopPixels(const Screen* screen, const gfx::Rect& points);
// The reverse: the screen is the one that wholly contains the result, else the one that shares
// most of it, else the primary. `screenOut` (may be null) receives it.
gfx::Rect DesktopPixelsToScreenRect(const gfx::Rect& pixels, Screen** screenOut);

// The rectangle (screen points) placed on the screens: on the visible frame of the screen that
// shares most of it (the main screen when it touches none), shrunk to that frame when larger and
// moved the least way inside. Unchanged when there is no screen.
gfx::Rect FitRectOnScreens(const gfx::Rect& points);

gfx::Point ScreenPointToDesktopPixels(gfx::Point point);
gfx::Point DesktopPixelsToScreenPoint(gfx::Point pixels);

// A rectangle's y flipped between a y-up system and a y-down one of the given height.
inline gfx::Rect FlipRect(const gfx::Rect& r, double height) {
  return gfx::Rect(r.X(), height - r.MaxY(), r.Width(), r.Height());
}

}  // namespace appkit
