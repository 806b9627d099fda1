#pragma once

namespace appkit {
class View;
}

// The height in device pixels of the title bar of the window bound to `view`: the frame height
// less the content height that the frame leaves for a titled window, each times the window's
// backing scale and rounded. 0 when the view is not bound to a window object, when the bound
// window is a page with a scroll view, or when the view is not in a native window. Main thread.
int GetWindowTitleBarHeight(appkit::View* view);
