#pragma once

#include <cstdint>

#include "platform/appkit/event.h"
#include "platform/graphics/geometry.h"

namespace appkit {

class Window;

// Builds the events a user's action produces and queues them on the application (they are
// dispatched on the following passes of the run loop). Used by tests and by the X11 back end's
// input translation. Locations are in the window's base coordinates. Main thread.

enum class MouseButton { kLeft, kRight, kOther };

// The point `topLeft` (points from the content area's top-left corner, y downwards) in the
// window's base coordinates.
gfx::Point WindowPointFromTopLeft(const Window& window, gfx::Point topLeft);

// A press and a release at the point, with a click count (2 for the second press of a double
// click).
void PostMouseClick(Window& window,
                    gfx::Point location,
                    MouseButton button = MouseButton::kLeft,
                    int clickCount = 1,
                    uint64_t modifierFlags = 0);
void PostMouseDown(Window& window,
                   gfx::Point location,
                   MouseButton button = MouseButton::kLeft,
                   int clickCount = 1,
                   uint64_t modifierFlags = 0);
void PostMouseUp(Window& window,
                 gfx::Point location,
                 MouseButton button = MouseButton::kLeft,
                 int clickCount = 1,
                 uint64_t modifierFlags = 0);
// A pointer move (a drag of the button when one is given).
void PostMouseMove(Window& window, gfx::Point location, uint64_t modifierFlags = 0);
void PostMouseDrag(Window& window,
                   gfx::Point location,
                   MouseButton button = MouseButton::kLeft,
                   uint64_t modifierFlags = 0);
void PostScrollWheel(Window& window,
                     gfx::Point location,
                     double deltaX,
                     double deltaY,
                     bool precise = false);

// The key event of a key position under modifier flags, its characters taken from the selected
// keyboard layout. A null window sends it to the key window.
Event MakeKeyEvent(EventType type,
                   Window* window,
                   uint16_t keyCode,
                   uint64_t modifierFlags,
                   bool isARepeat = false);
void PostKeyDown(Window* window, uint16_t keyCode, uint64_t modifierFlags = 0, bool repeat = false);
void PostKeyUp(Window* window, uint16_t keyCode, uint64_t modifierFlags = 0);
// A press and release of the key.
void PostKeyStroke(Window* window, uint16_t keyCode, uint64_t modifierFlags = 0);
// A change of the held modifiers (after pressing or releasing a modifier key).
void PostFlagsChanged(Window* window, uint16_t modifierKeyCode, uint64_t modifierFlags);

}  // namespace appkit
