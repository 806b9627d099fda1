#pragma once

#include <string>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace appkit {

// The program's name as the X server knows its windows (WM_CLASS).
inline constexpr char kX11ProgramClass[] = "Tarvel";
inline constexpr char kX11ProgramInstance[] = "tarvel";

class Window;

// The parts of our own title bar.
enum class TitleBarPart { kNone, kClose, kMiniaturize, kZoom, kBar };

// The title bar that the X11 back end draws above a titled window's content, the same with or
// without a window manager: close, miniaturise and zoom buttons on the left (dimmed when the
// style lacks them, left out when hidden), the title in the middle, dimmed while the window is not
// key. Geometry in points from the title bar's top-left corner. Main thread.
class X11TitleBar {
 public:
  // The title bar's height in points: 0 for windows that show none (untitled, full screen, or
  // content reaching under it).
  static double HeightPt(const Window& window);
  // The title that a window shows (in its title bar and to a window manager): its own, or the
  // program's name for a titled window without one, so that no window goes nameless.
  static std::string ShownTitle(const Window& window);
  // Draws the title bar at `scale` device pixels per point into a new image.
  static gfx::Image Draw(const Window& window, double scale);
  // The part under a point; kNone outside the title bar; a button that the style lacks is bar.
  static TitleBarPart HitTest(const Window& window, gfx::Point point);
};

}  // namespace appkit
