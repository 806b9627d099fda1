/*
 * Answers where displays and windows lie by taking a frame in AppKit coordinates, passing it
 * through ScreenRectToDesktopPixels and cutting the result to whole numbers. The display queries
 * first pick a screen, from a view or an index. The window queries first pick a rectangle, from
 * the native window when there is one and otherwise from the page's view. Sizes skip the
 * conversion and are multiplied by the backing scale instead. Nothing is kept between calls.
 */
#include "gui/placement/screen_queries.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/custom_scroll_view.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window.h"

namespace {

// The casts cut toward zero, so 10.9 becomes 10 and -0.5 becomes 0. The edges are cut one by one:
// x 0.6 with width 1.6 gives left 0 and right 2.
LScreenRect Truncated(const gfx::Rect& r) {
  return LScreenRect{static_cast<int>(r.X()), static_cast<int>(r.Y()), static_cast<int>(r.MaxX()),
                     static_cast<int>(r.MaxY())};
}

// A null view, a view in no window and a window on no screen all fall back to the main screen.
// That can be null too, so callers must check the result.
appkit::Screen* ScreenOfView(const appkit::View* view) {
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (native && native->GetScreen())
    return native->GetScreen();
  return appkit::Screen::Main();
}

int RoundScreenHalfUp(double value) {
  // Halves go up for negative values as well: 2.5 gives 3 and -2.5 gives -2, where std::round
  // would give -3.
  return static_cast<int>(std::floor(value + 0.5));
}

// The view that stands for a page on screen: the scroll container that holds it, else the view.
appkit::View* OuterViewOfPage(appkit::View* view) {
  appkit::View* clip = view->Superview();
  // The page sits in a clip view and that in the scroll view, so the container is two levels up.
  if (clip && AsCustomScrollView(clip->Superview()))
    return clip->Superview();
  return view;
}

}  // namespace

double ViewBackingScale(const appkit::View* view) {
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (native && native->GetScreen())
    return std::max(1.0, native->BackingScaleFactor());
  appkit::Screen* main = appkit::Screen::Main();
  return main ? std::max(1.0, main->BackingScaleFactor()) : 1.0;
}

LScreenRect GetScreenRect(appkit::View* view) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Screen* screen = ScreenOfView(view);
  if (!screen)
    return LScreenRect{};
  return Truncated(appkit::ScreenRectToDesktopPixels(screen, screen->VisibleFrame()));
}

LScreenRect GetScreenFrame(appkit::View* view) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Screen* screen = ScreenOfView(view);
  if (!screen)
    return LScreenRect{};
  return Truncated(appkit::ScreenRectToDesktopPixels(screen, screen->Frame()));
}

LScreenRect GetMonitorRect(int index) {
  APPKIT_CHECK_MAIN_THREAD();
  const auto& screens = appkit::Screen::Screens();
  // Index equal to the list size is valid because display indexes start at 1: with two displays,
  // index 2 reads screens[1]. The empty test catches index 0, which would otherwise pass with no
  // display.
  if (index < 0 || index > static_cast<int>(screens.size()) || screens.empty())
    return LScreenRect{};
  auto pixels = [](const appkit::Screen& s) {
    return appkit::ScreenRectToDesktopPixels(&s, s.Frame());
  };
  if (index > 0)
    return Truncated(pixels(*screens[index - 1]));
  if (screens.size() == 1)
    return Truncated(pixels(*screens[0]));
  gfx::Rect desktop;
  bool any = false;
  for (const auto& screen : screens) {
    // Mirrors are skipped for the whole desktop only; a positive index goes straight into the list
    // and still counts them.
    if (screen->MirrorsDisplay() != 0)
      continue;
    // The first display starts the union in place of the default rectangle. Displays spanning x
    // -1280..0 and 0..1920 unite to -1280..1920.
    desktop = any ? desktop.Union(pixels(*screen)) : pixels(*screen);
    any = true;
  }
  return Truncated(desktop);
}

void GetWindowPosition(const LMacWindow& window, int* x, int* y) {
  APPKIT_CHECK_MAIN_THREAD();
  *x = *y = 0;
  gfx::Rect pixels;
  if (window.window) {
    pixels = appkit::ScreenRectToDesktopPixels(window.window->GetScreen(), window.window->Frame());
  } else if (appkit::View* view = window.GetView(); view && view->GetWindow()) {
    const appkit::View* outer = OuterViewOfPage(view);
    // A null target view means window coordinates; the rectangle then goes from window to screen
    // and from screen to desktop pixels.
    const gfx::Rect inWindow = outer->ConvertRectToView(outer->Bounds(), nullptr);
    appkit::Window* native = view->GetWindow();
    pixels = appkit::ScreenRectToDesktopPixels(native->GetScreen(),
                                               native->ConvertRectToScreen(inWindow));
  }
  *x = static_cast<int>(pixels.X());
  *y = static_cast<int>(pixels.Y());
}

void GetWindowPixelSize(const LMacWindow& window, int* width, int* height) {
  APPKIT_CHECK_MAIN_THREAD();
  *width = *height = 0;
  const double scale = window.BackingScale();
  if (window.window) {
    *width = RoundScreenHalfUp(window.window->Frame().Width() * scale);
    *height = RoundScreenHalfUp(window.window->Frame().Height() * scale);
    return;
  }
  appkit::View* view = window.GetView();
  if (!view)
    return;
  // The two page branches round differently: a width of 300.3 points at scale 2 gives 601 pixels
  // here and 600 in the last branch.
  if (window.scrollView && (window.scrollNotifyFirst || window.scrollNotifySecond)) {
    const gfx::Rect frame = OuterViewOfPage(view)->Frame();
    *width = RoundScreenHalfUp(frame.Width() * scale);
    *height = RoundScreenHalfUp(frame.Height() * scale);
    return;
  }
  *width = static_cast<int>(view->Frame().Width() * scale);
  *height = static_cast<int>(view->Frame().Height() * scale);
}
