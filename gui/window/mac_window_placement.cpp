/*
 * Turns the size, position and maximized state stored in the settings into a frame that fits the
 * screen the window is on now. All arithmetic is in desktop pixels with y growing downwards, and
 * in frame sizes, title bar included. The size has to be settled before the position, because the
 * position's upper limits depend on it. SetWindowFrame then applies the result.
 */
#include "gui/window/mac_window.h"

#include <algorithm>
#include <cmath>

#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window.h"

// Restoring a saved window placement, always inside the visible frame of the present screen.

namespace {

constexpr int kDefaultPosition = 200;

// The value limited to [low, high]; a range that is empty gives low.
int ClampTo(int value, int low, int high) {
  // The lower bound is applied last, so it wins when the range is empty: ClampTo(200, 0, -50)
  // gives 0.
  return std::max(low, std::min(value, high));
}

}  // namespace

void LMacWindow::RestorePlacement(const char* section,
                                  int defaultWidth,
                                  int defaultHeight,
                                  int minWidth,
                                  int minHeight,
                                  bool defaultMaximized) {
  LCocoaWindowContentView* view = GetView();
  if (!IsViewAttached(view) || closing || !window)
    return;
  appkit::Screen* screen = window->GetScreen();
  if (!screen)
    screen = appkit::Screen::Main();
  if (!screen)
    return;
  const gfx::Rect visible = appkit::ScreenRectToDesktopPixels(screen, screen->VisibleFrame());
  const int left = static_cast<int>(std::lround(visible.X()));
  const int top = static_cast<int>(std::lround(visible.Y()));
  const int right = static_cast<int>(std::lround(visible.MaxX()));
  const int bottom = static_cast<int>(std::lround(visible.MaxY()));
  // The saved placement is the frame's; the caller's sizes are the content's.
  const int titleBar = static_cast<int>(
      std::lround((window->Frame().Height() - window->ContentRect().Height()) * BackingScale()));
  const int maxW = right - left;
  const int maxH = bottom - top;
  // The minimum itself is limited to the visible area, so a small screen takes precedence over the
  // caller's minimum.
  const int minW = std::min(minWidth, maxW);
  const int minH = std::min(minHeight + titleBar, maxH);

  int width = SettingsRegistry::GetUserInt(section, "Width", defaultWidth);
  width = width > minW ? std::min(width, maxW) : minW;
  int height = SettingsRegistry::GetUserInt(section, "Height", defaultHeight + titleBar);
  height = height > minH ? std::min(height, maxH) : minH;
  height += GetToolbarHeight();
  if (FindSubviewWithTag(view, kStatusStripControlId))
    height += static_cast<int>(std::lround(kStatusStripHeightPoints * BackingScale()));
  // The toolbar and the status strip were added after the first limit and can push the height past
  // the screen, hence the second clamp.
  height = ClampTo(height, minH, maxH);

  char maximized[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, "Maximized", "", maximized);
  // Any stored text not starting with '0' means maximized; only an empty one falls back to the
  // default.
  const bool zoom = maximized[0] ? maximized[0] != '0' : defaultMaximized;
  if (zoom) {
    window->Zoom();
    return;
  }
  // With a visible frame from 0 to 1440 and a width of 800, a saved X of 900 becomes 640, so the
  // right edge stays on screen.
  const int x =
      ClampTo(SettingsRegistry::GetUserInt(section, "X", kDefaultPosition), left, right - width);
  const int y =
      ClampTo(SettingsRegistry::GetUserInt(section, "Y", kDefaultPosition), top, bottom - height);
  // The frame setter takes the content, which starts below the title bar.
  SetWindowFrame(x, y + titleBar, width, std::max(0, height - titleBar));
  if (shown)
    ShowWindow(true);
}
