#pragma once

#include <string>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace appkit {

class MenuTracker;
class Window;

// The menu bar that the X11 back end shows for the main menu, since X11 has no bar of its own: a
// strip drawn at the top of the application's menu-bar window (Application::MenuBarWindow, the
// program's main window), between our title bar and the content, outside the
// content view (the X window grows by its height upwards; no window's content geometry changes).
// It shows the titles of the main menu's items that hold a submenu, dimmed when disabled; a press
// on a title opens that submenu as a pop-up below it. The titles that the window is too narrow for
// give way to a "»" button at the strip's end, which opens a menu of those titles, each with its
// menu. Other windows show none; their menu keys reach the main menu through the application as
// before. Geometry in points from the strip's top-left corner. Main thread.
class X11MenuBar {
 public:
  static constexpr double kHeightPt = 22;
  // The "»" button, where an index of the main menu is asked for or answered.
  static constexpr int kOverflowItem = -2;

  // The strip's height: kHeightPt for the menu-bar window while there is a main menu (not in
  // full screen, titled), 0 otherwise: a dialog that is main shows none.
  static double HeightPt(const Window& window);
  // Draws the strip at `scale` device pixels per point into a new image.
  static gfx::Image Draw(const Window& window, double scale);
  // What Draw would show (width, titles, which are dimmed), without laying out any text: equal
  // for two strips that look the same, so that a drawn strip is kept until it would change.
  static std::string Appearance(const Window& window);
  // The index in the main menu of the item whose title is under the point, kOverflowItem for the
  // "»" button; -1 for none.
  static int HitTest(const Window& window, gfx::Point point);
  // The left edge of the item's title cell in the strip (the "»" button's for a title that gave
  // way to it); 0 for an index that shows none.
  static double ItemLeft(const Window& window, int index);
  // The index in the main menu of the first title shown; -1 for none.
  static int FirstItem(const Window& window);
  // The index of the title whose mnemonic is the letter (either case); -1 for none. A title's
  // mnemonic is the letter its "&" marked, or else its first letter no other title has; the strip
  // underlines it.
  static int ItemOfMnemonic(const Window& window, char32_t letter);
  // Opens the submenu of the main menu's item as a pop-up below its title (on a later pass of
  // the run loop, outside the handling of the server's event); kOverflowItem opens the menu of the
  // titles that gave way to the "»" button. Nothing for a disabled item. Left or Right in an open
  // title's menu moves on to the next enabled title's menu that way round.
  static void OpenItem(Window& window, int index);
  // The index of the next enabled title after the item's `step` (1 or -1) way round the strip;
  // the item itself when no other is enabled.
  static int NeighbourItem(const Window& window, int index, int step);
  // Whether the tracking shows the submenu of the main menu's item (or the "»" button's menu for
  // kOverflowItem) as its top menu (that title's menu is open).
  static bool IsMenuOf(const MenuTracker& tracker, int index);
};

}  // namespace appkit
