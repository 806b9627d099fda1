/*
 * Measures a title bar as the gap between a window's frame height and the content height that the
 * same frame leaves under the titled style.
 */
#include "gui/fullscreen/title_bar_height.h"

#include <cmath>

#include "gui/binding/view_binding.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

int GetWindowTitleBarHeight(appkit::View* view) {
  APPKIT_CHECK_MAIN_THREAD();
  LMacWindow* bound = WindowOfView(view);
  if (!bound || (!bound->window && bound->scrollView))
    return 0;
  appkit::Window* native = view->GetWindow();
  if (!native)
    return 0;
  const gfx::Rect frame = native->Frame();
  const double content =
      appkit::Window::ContentRectForFrameRect(frame, appkit::kWindowStyleTitled).Height();
  const double scale = native->BackingScaleFactor();
  // Each height is rounded before the subtraction: at scale 2, a frame of 428 and a content of 400
  // give 856 - 800 = 56.
  return static_cast<int>(std::lround(frame.Height() * scale) - std::lround(content * scale));
}
