#pragma once

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace appkit {
class View;
}

// View-side operations that the toolkit applies to any view, control or not. Main thread only;
// a null view is ignored.

// Moves the view, keeping its size; sizes it, keeping its origin; or sets its frame.
void SetLWindowOrigin(appkit::View* view, double x, double y);
void SetLWindowSize(appkit::View* view, double width, double height);
void SetLWindowRect(appkit::View* view, const gfx::Rect& rect);
// The view that holds the view's controls: the stored one, else the view itself.
appkit::View* GetControlContainer(appkit::View* view);
void SetControlContainer(appkit::View* view, appkit::View* container);
// Marks the view and every view below it for display; views added or removed meanwhile do not
// disturb the walk.
void RedrawSubviews(appkit::View* view);
// With `set`, the current cursor becomes the view's default cursor (a paint-control view shows
// it over its bounds); without, the view has none. The window rebuilds its cursor rectangles.
void SetDefaultCursor(appkit::View* view, bool set);
