#pragma once

#include <vector>

#include "platform/appkit/screen.h"
#include "platform/graphics/geometry.h"

namespace appkit {

// The model's screens for the X server's outputs: `outputs` are their rectangles in root-window
// pixels (y down), the primary first; `workArea` is the window manager's work area in the same
// pixels (empty: none), which limits each visible frame; every screen gets the backing `scale`.
// Frames come out in screen points with the origin at the primary's bottom-left corner, y up.
// An output that shows the same rectangle as an earlier one mirrors it.
std::vector<Screen::Config> ScreenConfigsForOutputs(const std::vector<gfx::Rect>& outputs,
                                                    const gfx::Rect& workArea,
                                                    double scale);

}  // namespace appkit
