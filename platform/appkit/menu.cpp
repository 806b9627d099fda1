/*
 * Keeps a menu's item list together with the back pointers from items and submenus, finds and runs
 * items by key equivalent, and takes a pop-up from opening to action. Items enter through
 * InsertItem and leave through RemoveItemAtIndex, which keep each item's menu and its submenu's
 * supermenu in step with the list. The pop-up entry points turn their location into screen
 * coordinates and meet in PopUpAt, which gets the choice from a scripted answer or MenuTracker,
 * records it, tells the delegate and only then runs the action.
 */
#include "platform/appkit/menu.h"

#include <algorithm>

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace appkit {

Menu::Menu(std::string title) : title_(std::move(title)) {
  APPKIT_CHECK_MAIN_THREAD();
}

Menu::~Menu() {
  // Items and submenus are shared and can outlive the menu, so their plain pointers to it are
  // cleared. A submenu whose supermenu is another menu keeps its link.
  for (const auto& item : items_) {
    item->menu_ = nullptr;
    if (item->submenu_ && item->submenu_->supermenu_ == this)
      item->submenu_->supermenu_ = nullptr;
  }
}

std::shared_ptr<Menu> Menu::Create(std::string title) {
  return std::make_shared<Menu>(std::move(title));
}

void Menu::AddItem(std::shared_ptr<MenuItem> item) {
  InsertItem(std::move(item), NumberOfItems());
}

void Menu::InsertItem(std::shared_ptr<MenuItem> item, int index) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!item)
    return;
  if (item->menu_)
    item->menu_->RemoveItem(item.get());
  // Clamped after the removal, which may have shortened this same list: adding item 0 of 3 again
  // asks for index 3, finds 2 items left and lands at 2, the end.
  index = std::clamp(index, 0, NumberOfItems());
  item->menu_ = this;
  if (item->submenu_ && !item->submenuShownOnly_)
    item->submenu_->supermenu_ = this;
  items_.insert(items_.begin() + index, std::move(item));
}

void Menu::RemoveItem(const MenuItem* item) {
  RemoveItemAtIndex(IndexOfItem(item));
}

void Menu::RemoveItemAtIndex(int index) {
  APPKIT_CHECK_MAIN_THREAD();
  if (index < 0 || index >= NumberOfItems())
    return;
  // The local reference keeps the item alive after the erase, while its links are cleared.
  std::shared_ptr<MenuItem> item = items_[index];
  items_.erase(items_.begin() + index);
  item->menu_ = nullptr;
  if (item->submenu_ && item->submenu_->supermenu_ == this)
    item->submenu_->supermenu_ = nullptr;
}

void Menu::RemoveAllItems() {
  while (!items_.empty())
    RemoveItemAtIndex(NumberOfItems() - 1);
}

MenuItem* Menu::ItemAtIndex(int index) const {
  return index >= 0 && index < NumberOfItems() ? items_[index].get() : nullptr;
}

int Menu::IndexOfItem(const MenuItem* item) const {
  for (int i = 0; i < NumberOfItems(); ++i)
    if (items_[i].get() == item)
      return i;
  return -1;
}

int Menu::IndexOfItemWithTag(int64_t tag) const {
  // Separators start with tag 0 like other items, so without the test a search for 0 could stop at
  // one.
  for (int i = 0; i < NumberOfItems(); ++i)
    if (!items_[i]->IsSeparatorItem() && items_[i]->Tag() == tag)
      return i;
  return -1;
}

int Menu::IndexOfItemWithTitle(const std::string& title) const {
  for (int i = 0; i < NumberOfItems(); ++i)
    if (items_[i]->Title() == title)
      return i;
  return -1;
}

int Menu::IndexOfItemWithSubmenu(const Menu* submenu) const {
  // A null submenu finds the first item that has none.
  for (int i = 0; i < NumberOfItems(); ++i)
    if (items_[i]->GetSubmenu() == submenu)
      return i;
  return -1;
}

MenuItem* Menu::ItemWithTag(int64_t tag) const {
  return ItemAtIndex(IndexOfItemWithTag(tag));
}

MenuItem* Menu::ItemWithTitle(const std::string& title) const {
  return ItemAtIndex(IndexOfItemWithTitle(title));
}

void Menu::Update() {
  if (delegate_)
    delegate_->MenuNeedsUpdate(*this);
}

bool Menu::PerformKeyEquivalent(const Event& event) {
  APPKIT_CHECK_MAIN_THREAD();
  const bool modal = Application::Shared().ModalDepth() > 0;
  // The copy keeps the list and its items alive while an action edits the menu.
  std::vector<std::shared_ptr<MenuItem>> items = items_;
  for (const auto& item : items) {
    // An item with a submenu only leads into it; its own key equivalent is not tried.
    if (std::shared_ptr<Menu> sub = item->SubmenuPtr()) {
      if (sub->PerformKeyEquivalent(event))
        return true;
      continue;
    }
    if (!item->MatchesKeyEquivalent(event) || !item->IsEnabled())
      continue;
    if (modal && !item->WorksWhenModal())
      continue;
    item->Perform();
    return true;
  }
  return false;
}

void Menu::PerformActionForItemAtIndex(int index) {
  APPKIT_CHECK_MAIN_THREAD();
  MenuItem* item = ItemAtIndex(index);
  if (item && item->IsEnabled() && !item->IsSeparatorItem())
    item->Perform();
}

std::shared_ptr<Menu> Menu::Copy() const {
  auto copy = std::make_shared<Menu>(title_);
  copy->autoenables_ = autoenables_;
  copy->delegate_ = delegate_;
  for (const auto& item : items_)
    copy->AddItem(item->Copy());
  return copy;
}

gfx::Size Menu::Size() const {
  return MenuLayout(*this).Size();
}

bool Menu::PopUpContextMenu(Menu& menu, const Event& event, View* view) {
  Window* window = event.GetWindow();
  // The event's window comes first and the view's is the fallback; without either, the event's
  // location counts as a screen point.
  if (!window && view)
    window = view->GetWindow();
  gfx::Point location =
      window ? window->ConvertPointToScreen(event.LocationInWindow()) : event.LocationInWindow();
  return menu.PopUpAt(location);
}

bool Menu::PopUpMenuPositioningItem(MenuItem*, gfx::Point location, View* view) {
  gfx::Point screen = location;
  if (view) {
    if (Window* window = view->GetWindow())
      screen = window->ConvertPointToScreen(view->ConvertPointToView(location, nullptr));
  }
  return PopUpAt(screen);
}

bool Menu::PopUpAt(gfx::Point screenLocation) {
  APPKIT_CHECK_MAIN_THREAD();
  // Holds a shared menu until the end, in case the delegate or the action drops the last other
  // reference.
  std::shared_ptr<Menu> keep = weak_from_this().lock();
  Update();
  if (delegate_)
    delegate_->MenuWillOpen(*this);
  ScriptedAnswers& script = ScriptedAnswers::Get();
  MenuRecord record;
  for (const auto& item : items_)
    record.titles.push_back(item->IsSeparatorItem() ? "-" : item->Title());
  record.screenLocation = screenLocation;
  std::optional<MenuAnswer> answer = script.TakeMenuAnswer();
  record.scripted = answer.has_value();
  std::shared_ptr<MenuItem> hold;
  if (answer && !answer->track) {
    MenuItem* chosen = answer->choose ? answer->choose(*this) : nullptr;
    hold = chosen ? chosen->shared_from_this() : nullptr;
    if (hold && (!hold->IsEnabled() || hold->IsSeparatorItem() || hold->HasSubmenu()))
      hold = nullptr;  // a user cannot choose those
  } else if (answer || Presenter::Current()) {
    // Shown and tracked: by the user on a window system, by queued events in tests.
    hold = MenuTracker::Track(*this, screenLocation);
  }
  // With no answer and no presenter nothing is chosen, yet the pop-up is still recorded.
  record.chose = hold != nullptr;
  if (hold)
    record.chosenTitle = hold->Title();
  script.RecordMenu(record);
  if (delegate_)
    delegate_->MenuDidClose(*this);
  if (!hold)
    return false;
  // Runs last, after the record and MenuDidClose; hold keeps the item alive even if the delegate
  // has just removed it from the menu.
  hold->Perform();
  return true;
}

}  // namespace appkit
