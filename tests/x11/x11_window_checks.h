#pragma once

#include <set>
#include <string>

#include "platform/graphics/geometry.h"
#include "tests/x11/x11_test_support.h"

namespace tarvel::test {

// Checks of the windows that another process shows on the test's server, beside those of
// x11_test_support.h (implemented there).

// The X id of the first visible window whose name matches `name` (as for FindVisibleWindow); 0
// when none shows.
unsigned long VisibleWindowId(const std::string& name);
// Whether the X window `upper` is stacked above `lower`: their top-level windows (a window
// manager's frames, or the windows themselves) in the root's stacking order.
bool StacksAbove(unsigned long upper, unsigned long lower);
// The root pixel at the middle of the close box of the title bar drawn at the top of `window`:
// the box shows in its own red while the window is key and may be closed; false when it does not.
bool CloseBoxCentre(const WindowGeometry& window, gfx::Point* out);
// The visible windows that are menus (pop-up, pulled down or a submenu): their X ids, in decimal.
std::set<std::string> ShownMenus();

}  // namespace tarvel::test
