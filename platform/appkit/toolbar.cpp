/*
 * Keeps a toolbar's ordered items in step with the strip view that shows them. Insertion and
 * removal each update the item list, the item's `toolbar_` pointer and the strip's subviews, then
 * call ItemsChanged to have the layout redone. The strip decides which items overflow; validation
 * passes over those, and the overflow menu is built from them. The defaults go in at most once,
 * when a window takes a toolbar that has a delegate and no items.
 */
#include "platform/appkit/toolbar.h"

#include <algorithm>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/toolbar_strip_view.h"
#include "platform/appkit/window.h"

namespace appkit {

Toolbar::Toolbar(std::string identifier)
    : identifier_(std::move(identifier)), strip_(std::make_shared<ToolbarStripView>(this)) {}

Toolbar::~Toolbar() {
  // Items are shared and may outlive the toolbar, so their plain pointers back to it are cleared.
  for (const auto& item : items_)
    item->toolbar_ = nullptr;
}

void Toolbar::SetVisible(bool visible) {
  APPKIT_CHECK_MAIN_THREAD();
  if (visible == visible_)
    return;
  visible_ = visible;
  if (window_)
    window_->ToolbarVisibilityChanged();
}

void Toolbar::ValidateVisibleItems() {
  APPKIT_CHECK_MAIN_THREAD();
  const std::vector<ToolbarItem*> overflow = OverflowItems();
  // A copy, so that a delegate or item that changes the toolbar while being validated does not
  // upset the loop.
  std::vector<std::shared_ptr<ToolbarItem>> items = items_;
  for (const auto& item : items)
    if (std::find(overflow.begin(), overflow.end(), item.get()) == overflow.end())
      item->Validate();
}

bool Toolbar::InsertItemWithItemIdentifier(const std::string& identifier, size_t index) {
  APPKIT_CHECK_MAIN_THREAD();
  std::shared_ptr<ToolbarItem> item;
  if (identifier == kToolbarFlexibleSpaceItemIdentifier ||
      identifier == kToolbarSeparatorItemIdentifier)
    item = std::make_shared<ToolbarItem>(identifier);
  else if (delegate_)
    item = delegate_->ItemForItemIdentifier(*this, identifier, /*willBeInsertedIntoToolbar=*/true);
  // An item belongs to one toolbar at a time: one that is still in a toolbar, even this one, is
  // refused.
  if (!item || item->toolbar_)
    return false;
  // An item that allows no duplicates moves: the one with its identifier leaves first.
  if (!item->AllowsDuplicatesInToolbar() && !item->IsFlexibleSpace() &&
      identifier != kToolbarSeparatorItemIdentifier) {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->ItemIdentifier() == identifier) {
        // Removal shifts the later items down by one. With A, B, C, inserting A at 2 lowers the
        // index to 1 and gives B, A, C, so A still lands before C.
        if (i < index)
          --index;
        RemoveItemAtIndex(i);
        break;
      }
    }
  }
  item->toolbar_ = this;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), item);
  if (item->GetView())
    strip_->AddSubview(item->GetView());
  ItemsChanged();
  return true;
}

void Toolbar::RemoveItemAtIndex(size_t index) {
  APPKIT_CHECK_MAIN_THREAD();
  if (index >= items_.size())
    return;
  // Keeps the item alive after the erase, for the delegate's call at the end.
  std::shared_ptr<ToolbarItem> item = items_[index];
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  item->toolbar_ = nullptr;
  if (item->GetView())
    item->GetView()->RemoveFromSuperview();
  ItemsChanged();
  if (delegate_)
    delegate_->ToolbarDidRemoveItem(*this, *item);
}

void Toolbar::SetSelectedItemIdentifier(std::string identifier) {
  selectedIdentifier_ = std::move(identifier);
  strip_->SetNeedsDisplay(true);
}

double Toolbar::Height() const {
  double height = kToolbarHeight;
  for (const auto& item : items_) {
    // An item without a minimum height counts by its view's frame. With 8 points added, a height
    // of 20 gives 28 and the strip stays at 30, while 40 makes it 48.
    double itemHeight = item->MinSize().height;
    if (itemHeight <= 0 && item->GetView())
      itemHeight = item->GetView()->Frame().Height();
    height = std::max(height, itemHeight + 8);
  }
  return height;
}

View* Toolbar::StripView() const {
  return strip_.get();
}

std::vector<ToolbarItem*> Toolbar::OverflowItems() const {
  return strip_->OverflowItems();
}

bool Toolbar::PopUpOverflowMenu() {
  APPKIT_CHECK_MAIN_THREAD();
  const std::vector<ToolbarItem*> overflow = OverflowItems();
  if (overflow.empty() || !window_)
    return false;
  auto menu = Menu::Create();
  // The enabled states are set by hand below, and automatic enabling would override them.
  menu->SetAutoenablesItems(false);
  for (ToolbarItem* item : overflow) {
    if (item->ItemIdentifier() == kToolbarSeparatorItemIdentifier) {
      menu->AddItem(MenuItem::Separator());
      continue;
    }
    // A copy, so that disabling the entry leaves the item's own menu form as it was.
    std::shared_ptr<MenuItem> entry = item->MenuFormRepresentation()
                                          ? item->MenuFormRepresentation()->Copy()
                                          : MenuItem::Create(item->Label());
    entry->SetEnabled(entry->IsEnabled() && item->IsEnabled());
    menu->AddItem(std::move(entry));
  }
  const gfx::Rect& chevron = strip_->ChevronRect();
  return menu->PopUpMenuPositioningItem(nullptr, gfx::Point{chevron.X(), chevron.MaxY()},
                                        strip_.get());
}

void Toolbar::AttachToWindow(Window* window) {
  window_ = window;
  if (!window_ || defaultsInserted_ || !delegate_)
    return;
  // Set even when the toolbar already has items, so one emptied later does not get the defaults on
  // its next window.
  defaultsInserted_ = true;
  if (items_.empty())
    for (const std::string& identifier : delegate_->DefaultItemIdentifiers(*this))
      (void)InsertItemWithItemIdentifier(identifier, items_.size());
}

void Toolbar::ItemsChanged() {
  // The toolbar's height may have changed with its items, so the window lays out the strip and its
  // content together.
  if (window_)
    window_->ToolbarVisibilityChanged();
  else
    strip_->Layout();
}

}  // namespace appkit
