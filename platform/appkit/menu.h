#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/associated_objects.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu_item.h"
#include "platform/graphics/geometry.h"

namespace appkit {

class Menu;
class View;

// Told when a menu is about to open and when it closed. Not owned by the menu. Main thread.
class MenuDelegate {
 public:
  virtual ~MenuDelegate() = default;
  // Just before the menu opens: the last moment to change its items.
  virtual void MenuNeedsUpdate(Menu&) {}
  virtual void MenuWillOpen(Menu&) {}
  virtual void MenuDidClose(Menu&) {}
};

// A menu: an ordered list of items, some of which hold submenus; the main menu (the menu bar) is
// a menu whose items' submenus are the bar's menus. Key equivalents are looked up through the
// whole tree. A menu that pops up is shown in a window of its own and tracked (menu_tracker.h)
// on a window system; headless, and whenever an answer is queued, it is answered from the
// scripted answers (a chosen item, dismissed, or tracked from queued events), and every pop-up is
// recorded there. Its delegate hears MenuNeedsUpdate, MenuWillOpen and MenuDidClose in that
// order around each opening. Menus are kept by shared pointers; a submenu knows the menu above it
// by a plain pointer. Main thread.
class Menu : public AssociatedObjects, public std::enable_shared_from_this<Menu> {
 public:
  explicit Menu(std::string title = std::string());
  ~Menu();
  static std::shared_ptr<Menu> Create(std::string title = std::string());

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  bool AutoenablesItems() const { return autoenables_; }
  void SetAutoenablesItems(bool on) { autoenables_ = on; }
  MenuDelegate* Delegate() const { return delegate_; }
  void SetDelegate(MenuDelegate* delegate) { delegate_ = delegate; }
  Menu* Supermenu() const { return supermenu_; }

  const std::vector<std::shared_ptr<MenuItem>>& Items() const { return items_; }
  int NumberOfItems() const { return static_cast<int>(items_.size()); }
  void AddItem(std::shared_ptr<MenuItem> item);
  // An index beyond the end appends.
  void InsertItem(std::shared_ptr<MenuItem> item, int index);
  void RemoveItem(const MenuItem* item);
  void RemoveItemAtIndex(int index);
  void RemoveAllItems();
  MenuItem* ItemAtIndex(int index) const;
  // -1 when absent.
  int IndexOfItem(const MenuItem* item) const;
  int IndexOfItemWithTag(int64_t tag) const;
  int IndexOfItemWithTitle(const std::string& title) const;
  int IndexOfItemWithSubmenu(const Menu* submenu) const;
  MenuItem* ItemWithTag(int64_t tag) const;
  MenuItem* ItemWithTitle(const std::string& title) const;

  // Lets the delegate bring the items up to date (before the menu opens).
  void Update();
  // The first enabled item of the tree whose key equivalent the key-down is runs its action;
  // while a modal run is active only items that work while modal do. True when one ran.
  bool PerformKeyEquivalent(const Event& event);
  // A click on the item at the index: runs its action when it is enabled.
  void PerformActionForItemAtIndex(int index);

  // A copy of the menu with copies of its items and submenus.
  std::shared_ptr<Menu> Copy() const;
  // The size the menu takes on screen, in points (menu_layout.h).
  gfx::Size Size() const;

  // Shows the menu as a context menu at the event's location; returns whether an item was chosen
  // (its action has run by then).
  static bool PopUpContextMenu(Menu& menu, const Event& event, View* view);
  // Shows the menu at a point of the view (screen coordinates without a view).
  bool PopUpMenuPositioningItem(MenuItem* item, gfx::Point location, View* view);

 private:
  friend class MenuItem;
  bool PopUpAt(gfx::Point screenLocation);

  std::string title_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  Menu* supermenu_ = nullptr;
  MenuDelegate* delegate_ = nullptr;
  bool autoenables_ = true;
};

}  // namespace appkit
