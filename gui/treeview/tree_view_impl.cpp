/*
 * Turns option bits into outline settings, passes text field focus to the manager, and does its
 * own work on mouse presses before the base outline view sees them.
 */
#include "gui/treeview/tree_view_impl.h"

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/treeview/tree_view_manager.h"
#include "gui/views/key_equivalents.h"

void LCocoaTreeViewImpl::setDefaultSettingsAndFlags(LTreeFlags flags) {
  // The table has no column selection, and its columns' resizing is their own masks'.
  SetColumnAutoresizingStyle(appkit::TableColumnAutoresizingStyle::kFirstColumnOnly);
  // Flags of 0x108 turn on both editing and check boxes; 0 turns both off.
  setEditable((flags & kTreeFlagEditLabels) != 0);
  setHierarchical(true);
  setHasCheckboxes((flags & kTreeFlagCheckBoxes) != 0);
  SetFocusRingType(appkit::FocusRingType::kNone);
}

void LCocoaTreeViewImpl::setManager(std::shared_ptr<LCocoaTreeViewManager> manager) {
  _manager = std::move(manager);
}

void LCocoaTreeViewImpl::textFieldReceivedFocus(LCocoaOutlineViewTextField* textField) {
  if (_manager)
    _manager->textFieldReceivedFocus(textField);
}

void LCocoaTreeViewImpl::MouseDown(const appkit::Event& event) {
  // Keeps the view alive until the base call returns, even if ending an edit releases its last
  // other owner.
  std::shared_ptr<appkit::View> hold = shared_from_this();
  LoseEditControlFocus(*this);
  LCocoaOutlineViewImpl::MouseDown(event);
}

void LCocoaTreeViewImpl::RightMouseDown(const appkit::Event& event) {
  std::shared_ptr<appkit::View> hold = shared_from_this();
  // The base handling runs only when the secondary click was not taken as a command.
  if (!SendCommandWithKey(*this, &kSecondaryClickKey, llibWindow()))
    LCocoaOutlineViewImpl::RightMouseDown(event);
}
