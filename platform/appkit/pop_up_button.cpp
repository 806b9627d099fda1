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
  if (selected_ < 0)
    selected_ = 0;
  UpdateTitle();
}

void PopUpButton::AddItemsWithTitles(const std::vector<std::string>& titles) {
  for (const std::string& title : titles)
    AddItemWithTitle(title);
}

void PopUpButton::RemoveAllItems() {
  menu_->RemoveAllItems();
  selected_ = -1;
  UpdateTitle();
}

int PopUpButton::NumberOfItems() const {
  return menu_->NumberOfItems();
}

std::string PopUpButton::ItemTitleAtIndex(int index) const {
  MenuItem* item = menu_->ItemAtIndex(index);
  return item ? item->Title() : std::string();
}

std::string PopUpButton::TitleOfSelectedItem() const {
  return ItemTitleAtIndex(selected_);
}

void PopUpButton::SelectItemAtIndex(int index) {
  selected_ = index >= 0 && index < NumberOfItems() ? index : -1;
  UpdateTitle();
}

bool PopUpButton::SelectItemWithTitle(const std::string& title) {
  const int index = menu_->IndexOfItemWithTitle(title);
  if (index < 0)
    return false;
  SelectItemAtIndex(index);
  return true;
}

void PopUpButton::ChooseItemAtIndex(int index) {
  if (index < 0 || index >= NumberOfItems() || (pullsDown_ && index == 0))
    return;
  SelectItemAtIndex(index);
  (void)SendAction();
}

void PopUpButton::MouseDown(const Event&) {
  if (!IsEnabled() || NumberOfItems() == 0)
    return;
  // The menu offered: a copy whose items choose by index (pull-down: without the title item).
  std::shared_ptr<Menu> shown = Menu::Create();
  for (int i = pullsDown_ ? 1 : 0; i < NumberOfItems(); ++i) {
    auto item =
        MenuItem::Create(ItemTitleAtIndex(i), [this, i](MenuItem&) { ChooseItemAtIndex(i); });
    item->SetState(!pullsDown_ && i == selected_ ? 1 : 0);
    shown->AddItem(std::move(item));
  }
  MenuItem* at = pullsDown_ ? nullptr : shown->ItemAtIndex(selected_);
  (void)shown->PopUpMenuPositioningItem(at, gfx::Point(0, Frame().size.height), this);
}

void PopUpButton::UpdateTitle() {
  const int index = pullsDown_ ? 0 : selected_;
  SetTitle(ItemTitleAtIndex(index));
}

}  // namespace appkit
