/*
 * Keeps a menu of items and a weak reference to the selected one, and derives the button's title
 * from them after changes made through the button. Opening shows a temporary copy of the menu; the
 * copy's choice comes back as an index into the real menu, which is then selected and followed by
 * the action.
 */
#include "platform/appkit/pop_up_button.h"

#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"

namespace appkit {

PopUpButton::PopUpButton(const gfx::Rect& frame, bool pullsDown)
    : Button(frame), menu_(Menu::Create()), pullsDown_(pullsDown) {
  SetTitle(std::string());
}

void PopUpButton::SetPullsDown(bool pullsDown) {
  pullsDown_ = pullsDown;
  UpdateTitle();
}

void PopUpButton::AddItemWithTitle(const std::string& title) {
  APPKIT_CHECK_MAIN_THREAD();
  menu_->AddItem(MenuItem::Create(title));
  // With nothing selected, the first item of the menu is taken, not necessarily the one just
  // added.
  if (!SelectedItem())
    selected_ = menu_->Items().front();
  UpdateTitle();
}

void PopUpButton::AddItemsWithTitles(const std::vector<std::string>& titles) {
  for (const std::string& title : titles)
    AddItemWithTitle(title);
}

void PopUpButton::RemoveAllItems() {
  menu_->RemoveAllItems();
  selected_.reset();
  UpdateTitle();
}

int PopUpButton::NumberOfItems() const {
  return menu_->NumberOfItems();
}

std::string PopUpButton::ItemTitleAtIndex(int index) const {
  MenuItem* item = menu_->ItemAtIndex(index);
  return item ? item->Title() : std::string();
}

int PopUpButton::IndexOfSelectedItem() const {
  const MenuItem* item = SelectedItem();
  return item ? menu_->IndexOfItem(item) : -1;
}

// The weak reference alone is not enough: an item removed from the menu may be kept alive
// elsewhere, so its menu is compared too.
MenuItem* PopUpButton::SelectedItem() const {
  std::shared_ptr<MenuItem> item = selected_.lock();
  return item && item->GetMenu() == menu_.get() ? item.get() : nullptr;
}

void PopUpButton::SelectItem(MenuItem* item) {
  if (item && item->GetMenu() == menu_.get())
    selected_ = item->shared_from_this();
  else
    selected_.reset();
  UpdateTitle();
}

std::string PopUpButton::TitleOfSelectedItem() const {
  const MenuItem* item = SelectedItem();
  return item ? item->Title() : std::string();
}

void PopUpButton::SelectItemAtIndex(int index) {
  SelectItem(menu_->ItemAtIndex(index));
}

bool PopUpButton::SelectItemWithTitle(const std::string& title) {
  const int index = menu_->IndexOfItemWithTitle(title);
  // Passing a negative index on would clear the selection instead of leaving it as it was.
  if (index < 0)
    return false;
  SelectItemAtIndex(index);
  return true;
}

void PopUpButton::ChooseItemAtIndex(int index) {
  // SelectItemAtIndex would answer a bad index by clearing the selection, and the action would
  // still be sent; this stops both.
  if (index < 0 || index >= NumberOfItems() || (pullsDown_ && index == 0))
    return;
  SelectItemAtIndex(index);
  (void)SendAction();
}

void PopUpButton::MouseDown(const Event&) {
  PopUpMenu();
}

void PopUpButton::PopUpMenu() {
  if (!IsEnabled() || NumberOfItems() == 0)
    return;
  // The delegate hears of the opening first: it may fill the menu, and the copies show what it
  // holds then.
  std::shared_ptr<Menu> keep = menu_;
  if (MenuDelegate* delegate = keep->Delegate())
    delegate->MenuWillOpen(*keep);
  // The menu offered: copies of the items (pull-down: without the title item, with their own
  // states) whose choice is noted by index.
  std::shared_ptr<Menu> shown = Menu::Create();
  shown->SetAutoenablesItems(menu_->AutoenablesItems());
  int chosen = -1;
  const int selected = IndexOfSelectedItem();
  // The index i refers to the real menu, not the copy: in a pull-down of three items the copies
  // sit at 0 and 1 but report 1 and 2. The action holds a reference to the local variable chosen,
  // so it must not run after this method returns.
  for (int i = pullsDown_ ? 1 : 0; i < NumberOfItems(); ++i) {
    std::shared_ptr<MenuItem> item = menu_->ItemAtIndex(i)->Copy();
    item->SetAction([&chosen, i](MenuItem&) { chosen = i; });
    if (!pullsDown_)
      item->SetState(i == selected ? kOnState : kOffState);
    shown->AddItem(std::move(item));
  }
  // A pop-up's copies start at item 0, so the selected index fits the copy too.
  MenuItem* at = pullsDown_ ? nullptr : shown->ItemAtIndex(selected);
  (void)shown->PopUpMenuPositioningItem(at, gfx::Point{0, Frame().size.height}, this);
  if (chosen >= 0)
    SelectItemAtIndex(chosen);
  if (MenuDelegate* delegate = keep->Delegate())
    delegate->MenuDidClose(*keep);
  if (chosen >= 0)
    (void)SendAction();
}

void PopUpButton::UpdateTitle() {
  SetTitle(pullsDown_ ? ItemTitleAtIndex(0) : TitleOfSelectedItem());
}

}  // namespace appkit
