/*
 * Remembers the selected item when the menu opens and compares it with the selection at closing,
 * so the check mark moves only when the two differ.
 */
#include "gui/pulldown/pull_down_menu_delegate.h"

#include "gui/commands/command_delivery.h"
#include "gui/pulldown/pull_down_list.h"

void LCocoaPullDownListMenuDelegate::MenuWillOpen(appkit::Menu&) {
  appkit::MenuItem* selected = list_->SelectedItem();
  // Held weakly, so the delegate does not keep alive an item that is deleted while the menu is
  // open.
  selectedAtOpening_ = selected ? selected->weak_from_this() : std::weak_ptr<appkit::MenuItem>();
  SendCommandWithKey(*list_, &kPullDownMenuOpenKey, window_);
  open_ = true;
}

void LCocoaPullDownListMenuDelegate::MenuDidClose(appkit::Menu&) {
  open_ = false;
  std::shared_ptr<appkit::MenuItem> before = selectedAtOpening_.lock();
  appkit::MenuItem* selected = list_->SelectedItem();
  if (selected != before.get()) {
    if (before)
      before->SetState(appkit::kOffState);
    if (selected)
      selected->SetState(appkit::kOnState);
    selectedAtOpening_.reset();
  }
  SendCommandWithKey(*list_, &kPullDownMenuCloseKey, window_);
}
