#pragma once

#include <memory>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/graphics/geometry.h"

namespace appkit {

class Menu;
class MenuItem;
class MenuView;
class Panel;

// Shows a menu as a window at the pop-up menu level and tracks the user's choice in a nested run
// of the main loop: the pointer highlights items and a release over an item chooses it (once a
// press or a drag happened inside the menu); Up and Down move among the enabled items, Right or
// Return opens a submenu, Left closes it, Return or Space chooses, Escape or a press outside
// every menu window (on another window of the program, or anywhere else on the screen: the
// pointer is grabbed for that while the tracking runs) closes everything. In a menu of the main
// menu, Left in the top menu and Right on an item without a submenu end the tracking asking for
// the main menu's neighbouring menu (LastSideStep). A submenu opens beside its item as a window
// of its own, with its delegate told around the opening like the top menu's. While the tracking
// runs it sees every mouse and key event first (a local monitor ahead of all others) and takes
// them; the keyboard is grabbed for it, so its keys come wherever the focus is. The menus close
// when the window they were opened over (the key window) is miniaturised, hidden or closed. A
// tooltip shown or about to show when the tracking starts is taken away.
// Headless the nested run ends once the queued events are used up (the menu is then dismissed).
// One tracking at a time; main thread.
class MenuTracker {
 public:
  // Opens `menu` with its top-left corner at the screen point and returns the chosen item (null
  // when dismissed). The caller runs the item's action.
  static std::shared_ptr<MenuItem> Track(Menu& menu, gfx::Point screenTopLeft);
  // The tracking under way; null when none.
  static MenuTracker* Current();
  // How the last tracking ended: -1 or 1 when Left or Right asked for the main menu's menu before
  // or after its own, 0 otherwise.
  static int LastSideStep();

  // The windows of the open menus, top menu first.
  std::vector<Panel*> Windows() const;
  MenuView* ViewOfLevel(int level) const;
  // Whether `menu` is the top menu of this tracking.
  bool ShowsAtTop(const Menu& menu) const;
  // Ends the tracking without a choice and closes the open menus at once.
  void Cancel();

 private:
  struct Level {
    std::shared_ptr<Menu> menu;
    std::shared_ptr<Panel> window;
    std::shared_ptr<MenuView> view;
  };

  MenuTracker() = default;
  void Open(Menu& menu, gfx::Point screenTopLeft);
  void CloseLevelsAbove(size_t level);
  // Closes every open menu, the top one too.
  void CloseAll();
  bool HandleEvent(const Event& event);
  bool HandleKey(const Event& event);
  bool HandleMouse(const Event& event);
  // The level whose window is the event's; -1 for none.
  int LevelOfWindow(const Window* window) const;
  void Highlight(size_t level, int row, bool openSubmenu);
  void OpenSubmenuOf(size_t level);
  void Choose(size_t level, int row);
  // Ends the tracking asking for the neighbouring menu of the main menu, when the top menu is one.
  void StepToNeighbour(int step);
  void Finish(std::shared_ptr<MenuItem> chosen);

  std::vector<Level> levels_;
  MonitorId monitor_ = 0;
  MonitorId outsideMonitor_ = 0;  // presses outside the program's windows
  bool done_ = false;
  bool armed_ = false;  // a press or a drag in a menu: a release may choose
  int sideStep_ = 0;
  std::shared_ptr<MenuItem> chosen_;
};

}  // namespace appkit
