#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/toolbar_item.h"

namespace appkit {

class Toolbar;
class ToolbarStripView;
class Window;

// Height of a shown toolbar's strip, in points, while no item needs more.
constexpr double kToolbarHeight = 30;

// How items show: the platform's numbers.
enum class ToolbarDisplayMode : int {
  kDefault = 0,
  kIconAndLabel = 1,
  kIconOnly = 2,
  kLabelOnly = 3,
};

// The provider of a toolbar's items: it makes the item for an identifier and names the
// identifiers the toolbar may hold, starts with and lets the user select, hears of removed items
// and decides the items' enabled state. Not owned by the toolbar.
class ToolbarDelegate {
 public:
  virtual ~ToolbarDelegate() = default;
  // The item for the identifier (null: none is inserted).
  virtual std::shared_ptr<ToolbarItem> ItemForItemIdentifier(Toolbar& toolbar,
                                                             const std::string& identifier,
                                                             bool willBeInsertedIntoToolbar) = 0;
  virtual std::vector<std::string> AllowedItemIdentifiers(Toolbar&) { return {}; }
  // Inserted when the toolbar first goes on a window without items.
  virtual std::vector<std::string> DefaultItemIdentifiers(Toolbar&) { return {}; }
  // Items with these identifiers may be the toolbar's selected item.
  virtual std::vector<std::string> SelectableItemIdentifiers(Toolbar&) { return {}; }
  // The item was taken out of the toolbar (it is still alive during the call).
  virtual void ToolbarDidRemoveItem(Toolbar&, ToolbarItem&) {}
  // The enabled state validation gives the item.
  virtual bool ValidateToolbarItem(ToolbarItem& item) { return item.IsEnabled(); }
};

// A window's toolbar: an identifier, whether it is shown, and the items its delegate made, in
// order. A shown toolbar takes a strip at the top of its window's content area (Window::
// SetToolbar), tall enough for its tallest item; the items' views are laid out in it from the
// left, flexible spaces sharing the room left over. Items that do not fit leave the strip and are
// offered in an overflow menu of their menu forms behind a chevron at the right end. The window
// holds it; main thread only.
class Toolbar {
 public:
  explicit Toolbar(std::string identifier);
  virtual ~Toolbar();
  Toolbar(const Toolbar&) = delete;
  Toolbar& operator=(const Toolbar&) = delete;

  const std::string& Identifier() const { return identifier_; }
  bool IsVisible() const { return visible_; }
  // Shows or hides the strip; the window's content view grows or shrinks by it.
  void SetVisible(bool visible);
  // Brings the enabled state of the items shown in the strip up to date (windows call it when
  // their key status changes).
  virtual void ValidateVisibleItems();

  ToolbarDelegate* Delegate() const { return delegate_; }
  void SetDelegate(ToolbarDelegate* delegate) { delegate_ = delegate; }
  ToolbarDisplayMode DisplayMode() const { return displayMode_; }
  void SetDisplayMode(ToolbarDisplayMode mode) { displayMode_ = mode; }
  bool AllowsUserCustomization() const { return allowsUserCustomization_; }
  void SetAllowsUserCustomization(bool allows) { allowsUserCustomization_ = allows; }
  bool AutosavesConfiguration() const { return autosavesConfiguration_; }
  void SetAutosavesConfiguration(bool autosaves) { autosavesConfiguration_ = autosaves; }

  // --- Items.
  const std::vector<std::shared_ptr<ToolbarItem>>& Items() const { return items_; }
  // The item for the identifier (the toolbar's own for the flexible space and the separator,
  // else the delegate's) inserted at the index (past the end: appended); an item that allows no
  // duplicates replaces the one with its identifier. False when there is no item for it.
  bool InsertItemWithItemIdentifier(const std::string& identifier, size_t index);
  // Takes the item at the index out and tells the delegate; nothing for an index past the end.
  void RemoveItemAtIndex(size_t index);
  // The selected item's identifier; empty when none.
  const std::string& SelectedItemIdentifier() const { return selectedIdentifier_; }
  void SetSelectedItemIdentifier(std::string identifier);

  // --- The strip.
  // The strip's height in points: kToolbarHeight, or more when an item is taller.
  double Height() const;
  // The view the items are laid out in (placed by the window at the top of its content area).
  View* StripView() const;
  // The items that did not fit and wait in the overflow menu, in order.
  std::vector<ToolbarItem*> OverflowItems() const;
  // Opens the overflow menu below the chevron (what a click on the chevron does); false when no
  // item overflows or none was chosen.
  bool PopUpOverflowMenu();

 private:
  friend class Window;
  friend class ToolbarItem;
  // The window took (or let go of) the toolbar.
  void AttachToWindow(Window* window);
  // Sizes or items changed: the strip is laid out again and the window told.
  void ItemsChanged();

  std::string identifier_;
  bool visible_ = true;
  Window* window_ = nullptr;  // set while a window holds it
  ToolbarDelegate* delegate_ = nullptr;
  ToolbarDisplayMode displayMode_ = ToolbarDisplayMode::kDefault;
  bool allowsUserCustomization_ = false;
  bool autosavesConfiguration_ = false;
  bool defaultsInserted_ = false;
  std::vector<std::shared_ptr<ToolbarItem>> items_;
  std::string selectedIdentifier_;
  std::shared_ptr<ToolbarStripView> strip_;
};

}  // namespace appkit
