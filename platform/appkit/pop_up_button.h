#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/button.h"

namespace appkit {

class Menu;
class MenuItem;

// A button that opens a menu of items. Pop-up form: the selected item's title is the button's
// title and a choice selects it. Pull-down form: item 0 is the title and is never offered; a
// choice leaves the title alone. A choice made in the menu (not a selection set from code) sends
// the button's action. The selection is an item: it follows the item when others are inserted or
// removed in the menu, and is lost when that item is removed. The menu's delegate hears the
// opening and closing; a choice is selected before the close and its action is sent after it.
// Main thread only.
class PopUpButton : public Button {
 public:
  explicit PopUpButton(const gfx::Rect& frame = gfx::Rect(), bool pullsDown = false);
  const char* ClassName() const override { return "PopUpButton"; }

  bool PullsDown() const { return pullsDown_; }
  void SetPullsDown(bool pullsDown);
  Menu& GetMenu() const { return *menu_; }

  void AddItemWithTitle(const std::string& title);
  void AddItemsWithTitles(const std::vector<std::string>& titles);
  void RemoveAllItems();
  int NumberOfItems() const;
  std::string ItemTitleAtIndex(int index) const;

  // -1 when nothing is selected.
  int IndexOfSelectedItem() const;
  MenuItem* SelectedItem() const;
  // Null selects nothing; an item of another menu too.
  void SelectItem(MenuItem* item);
  std::string TitleOfSelectedItem() const;
  // An index out of range selects nothing.
  void SelectItemAtIndex(int index);
  // False, and the selection unchanged, when no item has the title.
  [[nodiscard]] bool SelectItemWithTitle(const std::string& title);

  // What a choice in the menu does: selects the item and sends the action.
  void ChooseItemAtIndex(int index);

  // Opens the menu under the button, as a press does; a choice selects its item and sends the
  // action.
  void PopUpMenu();
  void PressFromKeyboard() override { PopUpMenu(); }
  bool PressesOnReturn() const override { return false; }

  void MouseDown(const Event& event) override;
  void MouseUp(const Event&) override {}

 protected:
  // Sets the button's title after a change of items or selection (pull-down: item 0's title).
  virtual void UpdateTitle();

 private:
  std::shared_ptr<Menu> menu_;
  bool pullsDown_ = false;
  std::weak_ptr<MenuItem> selected_;
};

}  // namespace appkit
