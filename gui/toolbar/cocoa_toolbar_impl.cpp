/*
 * Builds native toolbar items from the records passed to setItems and turns clicks on them into
 * commands. createItems stores each new item in created_ and inserts it by identifier; the toolbar
 * gets the object back through ItemForItemIdentifier, which looks only there. Label, icon and
 * state calls search the toolbar itself, so they reach only items now shown. Button clicks arrive
 * through PerformAction and menu choices through a callback, and both end in handleItemClick.
 * setItems must come before createItems, and the records must outlive their use, as only pointers
 * to them are kept.
 */
#include "gui/toolbar/cocoa_toolbar_impl.h"

#include <algorithm>
#include <cstdio>

#include "gui/commands/command_delivery.h"
#include "gui/toolbar/cocoa_drop_down_button.h"
#include "gui/toolbar/cocoa_toolbar_item_impl.h"
#include "gui/views/key_equivalents.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/button.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/window.h"

namespace {

constexpr uint8_t kFlexibleSpaceType = 5;
constexpr uint8_t kSeparatorType = 6;

}  // namespace

LCocoaToolbarImpl::LCocoaToolbarImpl(LMacWindow* window, const char* toolbarID)
    : toolbar_(std::make_shared<appkit::Toolbar>(toolbarID ? toolbarID : "")), window_(window) {
  // The toolbar calls back into this object until destroyToolbar clears the delegate.
  toolbar_->SetDelegate(this);
  toolbar_->SetAllowsUserCustomization(false);
  toolbar_->SetAutosavesConfiguration(false);
  toolbar_->SetDisplayMode(appkit::ToolbarDisplayMode::kIconOnly);
}

LCocoaToolbarImpl::~LCocoaToolbarImpl() {
  destroyToolbar();
}

bool LCocoaToolbarImpl::WindowAlive() const {
  return window_ && window_->IsAlive() && window_->window;
}

void LCocoaToolbarImpl::createItems() {
  if (!items_ || items_->empty() || !WindowAlive() || !toolbar_)
    return;
  appkit::Window& native = *window_->window;
  if (native.GetToolbar() != toolbar_.get())
    native.SetToolbar(toolbar_);
  created_.clear();
  size_t position = 0;
  for (size_t i = 0; i < items_->size(); ++i) {
    std::shared_ptr<LCocoaToolbarItemImpl> item = createItem(static_cast<int>(i));
    if (!item)
      continue;
    // The item must be in created_ before the insertion, because the toolbar asks for it by
    // identifier. position moves on only for items really made: records A, separator, B put A at 0
    // and B at 1.
    created_.push_back(item);
    (void)toolbar_->InsertItemWithItemIdentifier(item->ItemIdentifier(), position++);
  }
  if (toolbar_->IsVisible()) {
    toolbar_->SetVisible(false);
    toolbar_->SetVisible(true);
  }
}

void LCocoaToolbarImpl::showToolbar(bool show) {
  if (toolbar_)
    toolbar_->SetVisible(show);
}

bool LCocoaToolbarImpl::isToolbarVisible() const {
  return toolbar_ && toolbar_->IsVisible();
}

// Each removal also reaches ToolbarDidRemoveItem, which drops the item from created_.
void LCocoaToolbarImpl::resetItems() {
  while (toolbar_ && !toolbar_->Items().empty())
    toolbar_->RemoveItemAtIndex(toolbar_->Items().size() - 1);
}

LCocoaToolbarItemImpl* LCocoaToolbarImpl::FindItem(int command) const {
  if (!toolbar_)
    return nullptr;
  for (const auto& item : toolbar_->Items()) {
    // A toolbar can also hold items of other classes, so the class name is checked before the
    // cast.
    if (std::string_view(item->ClassName()) != "LCocoaToolbarItemImpl")
      continue;
    auto* ours = static_cast<LCocoaToolbarItemImpl*>(item.get());
    if (ours->commandID() == command)
      return ours;
  }
  return nullptr;
}

// Looks at the records, so it is also true for a command whose item is hidden. Null records are
// skipped.
bool LCocoaToolbarImpl::HasRecord(int command) const {
  return items_ && std::any_of(items_->begin(), items_->end(), [command](const auto* record) {
           return record && record->command == command;
         });
}

void LCocoaToolbarImpl::enableItem(int command, bool enabled) {
  if (LCocoaToolbarItemImpl* item = FindItem(command)) {
    item->SetEnabled(enabled);
    // ValidateToolbarItem answers with the item's own enabled state, so validation agrees with
    // what was just set.
    item->Validate();
  }
}

bool LCocoaToolbarImpl::isItemEnabled(int command) const {
  const LCocoaToolbarItemImpl* item = FindItem(command);
  return item && item->IsEnabled();
}

void LCocoaToolbarImpl::showItem(int command, bool visible) {
  if (!toolbar_)
    return;
  if (!visible) {
    const auto& items = toolbar_->Items();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].get() == FindItem(command)) {
        // The list has changed after this, so the loop must not go on with its index.
        toolbar_->RemoveItemAtIndex(i);
        return;
      }
    }
    return;
  }
  if (FindItem(command) || !items_)
    return;
  // Counts the records ahead of the wanted one, leaving out separators and null entries. With
  // records A, separator, B, C and both A and B shown, C goes in at 2.
  size_t place = 0;
  for (size_t i = 0; i < items_->size(); ++i) {
    const LToolBar::ToolBarItem* record = (*items_)[i];
    if (record && record->command == command) {
      // Hiding gave the old item up, so a new one is made from the record.
      std::shared_ptr<LCocoaToolbarItemImpl> item = createItem(static_cast<int>(i));
      if (!item)
        return;
      created_.push_back(item);
      (void)toolbar_->InsertItemWithItemIdentifier(item->ItemIdentifier(), place);
      return;
    }
    if (record && record->type != kSeparatorType)
      ++place;
  }
}

bool LCocoaToolbarImpl::isItemVisible(int command) const {
  return FindItem(command) != nullptr;
}

void LCocoaToolbarImpl::setItemLabel(int command, const char* label) {
  if (!HasRecord(command))
    return;
  LCocoaToolbarItemImpl* item = FindItem(command);
  // The label it shows already: no new size, nothing to draw again.
  if (item && item->itemString() != (label ? label : ""))
    item->setItemString(label);
}

void LCocoaToolbarImpl::setItemIcon(int command, int icon) {
  if (HasRecord(command))
    setToolbarItemIcon(command, icon);
}

void LCocoaToolbarImpl::setToolbarItemIcon(int command, int icon) {
  if (LCocoaToolbarItemImpl* item = FindItem(command))
    item->setIconID(icon);
}

void LCocoaToolbarImpl::setItemTooltip(int command, const char* toolTip) {
  if (LCocoaToolbarItemImpl* item = FindItem(command)) {
    item->SetToolTip(toolTip ? toolTip : "");
    if (item->button())
      item->button()->SetToolTip(toolTip ? toolTip : "");
  }
}

void LCocoaToolbarImpl::selectItem(int command, bool selected) {
  if (LCocoaToolbarItemImpl* item = FindItem(command)) {
    // An item already in that state is not drawn again.
    const bool wasSelected = toolbar_->SelectedItemIdentifier() == item->ItemIdentifier();
    const int state = selected ? appkit::kOnState : appkit::kOffState;
    // Returns early only if the toolbar's selection and the button's state both match; if either
    // differs, both are brought into line.
    if (wasSelected == selected && (!item->button() || item->button()->State() == state))
      return;
    // Clearing the item's selection leaves another item's selection alone.
    if (selected)
      toolbar_->SetSelectedItemIdentifier(item->ItemIdentifier());
    else if (toolbar_->SelectedItemIdentifier() == item->ItemIdentifier())
      toolbar_->SetSelectedItemIdentifier("");
    if (item->button())
      item->button()->SetState(state);
    if (item->itemView)
      item->itemView->SetNeedsDisplay(true);
  }
}

bool LCocoaToolbarImpl::isItemSelected(int command) const {
  const LCocoaToolbarItemImpl* item = FindItem(command);
  return item && toolbar_->SelectedItemIdentifier() == item->ItemIdentifier();
}

void LCocoaToolbarImpl::setDropDownCommand(int command, int dropDownCommand) {
  LCocoaToolbarItemImpl* item = FindItem(command);
  // Plain buttons have no drop-down command, and the class name check keeps the cast from being
  // applied to one.
  if (item && item->button() &&
      std::string_view(item->button()->ClassName()) == "LCocoaDropDownButton")
    static_cast<LCocoaDropDownButton*>(item->button())->setDropDownCommand(dropDownCommand);
}

gfx::Rect LCocoaToolbarImpl::getDropDownItemBounds(int command) const {
  const LCocoaToolbarItemImpl* item = FindItem(command);
  if (!item || !item->itemView || !WindowAlive())
    return gfx::Rect();
  appkit::Window& native = *window_->window;
  appkit::View* content = native.ContentView();
  if (!content)
    return gfx::Rect();
  const gfx::Rect inContent =
      content->ConvertRectFromView(item->itemView->Bounds(), item->itemView.get());
  // The toolbar's strip is what the content view leaves free of the window's content rectangle:
  // 700 against a view of 660 gives 40.
  const double stripHeight = native.ContentRect().Height() - content->Frame().Height();
  return gfx::Rect(inContent.X(), 0, inContent.Width(), stripHeight);
}

void LCocoaToolbarImpl::destroyToolbar() {
  if (!toolbar_)
    return;
  // Done while the delegate is still set, so that each removal is reported. The delegate is
  // cleared before our reference goes, since the window may still share the toolbar. A second call
  // returns at the top, so the destructor may follow an explicit call.
  resetItems();
  toolbar_->SetDelegate(nullptr);
  // Another toolbar put on the window in the meantime is left there.
  if (window_ && window_->window && window_->window->GetToolbar() == toolbar_.get())
    window_->window->SetToolbar(nullptr);
  toolbar_.reset();
  created_.clear();
}

void LCocoaToolbarImpl::PerformAction(std::string_view action, appkit::Responder* sender) {
  if (action != kClickAction)
    return;
  for (const auto& item : created_) {
    if (item->button() && static_cast<appkit::Responder*>(item->button()) == sender) {
      // The command may change created_, so the loop is left straight after the click is handled.
      handleItemClick(item->button(), nullptr);
      return;
    }
  }
}

void LCocoaToolbarImpl::handleItemClick(appkit::View* sender, appkit::MenuItem* menuSender) {
  if (!WindowAlive())
    return;
  if (sender && !sender->IsEnabled())
    return;
  if (menuSender && !menuSender->IsEnabled())
    return;
  // From here on only this local is used, not the controller's members.
  LMacWindow* window = window_;
  // A pending edit of a field is committed before the command runs.
  if (window->GetView())
    LoseEditControlFocus(*window->GetView());
  window->window->MakeFirstResponder(window->GetView());
  if (sender) {
    // createItem stored the record's command as the button's tag.
    uint32_t command = static_cast<uint32_t>(sender->Tag());
    if (std::string_view(sender->ClassName()) == "LCocoaDropDownButton") {
      auto* dropDown = static_cast<LCocoaDropDownButton*>(sender);
      // True for a press on a split button's arrow and for every press of a whole one, so a whole
      // button sends its drop-down command, which is 0 until setDropDownCommand is called.
      if (dropDown->isSplitTypeArrowClicked())
        command = static_cast<uint32_t>(dropDown->dropDownCommand());
    }
    (void)SendCommand(*sender, command, 0, window);
    return;
  }
  // A menu choice has no button behind it, so the window's view stands as the source of the
  // command.
  const uint32_t command = menuSender ? static_cast<uint32_t>(menuSender->Tag()) : 0xFFFFFFFFu;
  if (window->GetView())
    (void)SendCommand(*window->GetView(), command, 0, window);
}

std::string LCocoaToolbarImpl::getItemIdentifier(int index) const {
  if (!items_ || index < 0 || static_cast<size_t>(index) >= items_->size() || !(*items_)[index])
    return std::string();
  const LToolBar::ToolBarItem& record = *(*items_)[index];
  if (record.type == kFlexibleSpaceType)
    return appkit::kToolbarFlexibleSpaceItemIdentifier;
  if (record.type == kSeparatorType)
    return appkit::kToolbarSeparatorItemIdentifier;
  char suffix[64];
  // With toolbar "main", label "Open" and command 12 the result is "main_Open_12". Records with
  // the same label and command get the same identifier, and a lookup then finds the first item
  // only.
  std::snprintf(suffix, sizeof suffix, "_%d", record.command);
  return toolbar_->Identifier() + "_" + (record.label ? record.label : "(null)") + suffix;
}

std::shared_ptr<LCocoaToolbarItemImpl> LCocoaToolbarImpl::createItem(int index) {
  if (!items_ || index < 0 || static_cast<size_t>(index) >= items_->size() || !(*items_)[index])
    return nullptr;
  const LToolBar::ToolBarItem* record = (*items_)[index];
  if (record->type == kSeparatorType)
    return nullptr;
  std::shared_ptr<appkit::Button> button;
  if (IsSplitDropDownType(record->type) || IsWholeDropDownType(record->type)) {
    const bool whole = IsWholeDropDownType(record->type);
    auto dropDown = std::make_shared<LCocoaDropDownButton>(
        gfx::Rect(0, 0, whole ? kWholeDropDownWidth : kSplitDropDownWidth, kToolbarButtonHeight),
        whole);
    // The button has no colours or gradient of its own until this call.
    dropDown->updateColors();
    button = dropDown;
  } else {
    button =
        std::make_shared<appkit::Button>(gfx::Rect(0, 0, kPlainButtonWidth, kToolbarButtonHeight));
  }
  auto item = LCocoaToolbarItemImpl::Make(button, getItemIdentifier(index), record, window_);
  if (!item)
    return nullptr;
  item->setIconID(record->icon);
  item->setItemString(record->label);
  item->SetToolTip(record->tooltip ? record->tooltip : "");
  button->SetToolTip(record->tooltip ? record->tooltip : "");
  // The command is stored twice: FindItem compares the item's, while a click reads the button's
  // tag.
  item->setCommandID(record->command);
  button->SetTag(record->command);
  button->SetTarget(this);
  button->SetAction(kClickAction);
  // The item owns the menu form and the form owns this callback, so a strong reference here would
  // keep all of them alive for good. A choice made after the item is gone does nothing.
  std::weak_ptr<LCocoaToolbarItemImpl> weak = item;
  auto menuForm = appkit::MenuItem::Create(record->label ? record->label : "",
                                           [this, weak](appkit::MenuItem& chosen) {
                                             if (weak.lock())
                                               handleItemClick(nullptr, &chosen);
                                           });
  menuForm->SetTag(record->command);
  menuForm->SetEnabled(true);
  item->SetMenuFormRepresentation(menuForm);
  return item;
}

std::shared_ptr<appkit::ToolbarItem>
LCocoaToolbarImpl::ItemForItemIdentifier(appkit::Toolbar&, const std::string& identifier, bool) {
  // Nothing is made on demand: an identifier that isn't in created_ gives null.
  for (const auto& item : created_)
    if (item->ItemIdentifier() == identifier)
      return item;
  return nullptr;
}

std::vector<std::string> LCocoaToolbarImpl::AllowedItemIdentifiers(appkit::Toolbar&) {
  std::vector<std::string> identifiers;
  for (const auto& item : created_)
    identifiers.push_back(item->ItemIdentifier());
  return identifiers;
}

std::vector<std::string> LCocoaToolbarImpl::SelectableItemIdentifiers(appkit::Toolbar&) {
  std::vector<std::string> identifiers;
  // Leaves out items whose record type can't be selected, and those without a record.
  for (const auto& item : created_)
    if (item->pItem && IsSelectableType(item->pItem->type))
      identifiers.push_back(item->ItemIdentifier());
  return identifiers;
}

void LCocoaToolbarImpl::ToolbarDidRemoveItem(appkit::Toolbar&, appkit::ToolbarItem& item) {
  if (std::string_view(item.ClassName()) != "LCocoaToolbarItemImpl")
    return;
  // Compared by address, as identifiers need not be unique. This may release the last reference,
  // so item must not be used afterwards.
  std::erase_if(created_, [&item](const auto& created) { return created.get() == &item; });
}

bool LCocoaToolbarImpl::ValidateToolbarItem(appkit::ToolbarItem& item) {
  // Items of other classes are reported as not valid.
  return std::string_view(item.ClassName()) == "LCocoaToolbarItemImpl" && item.IsEnabled();
}
