#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/toolbar/tool_bar.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/toolbar.h"
#include "platform/graphics/geometry.h"

class LCocoaToolbarItemImpl;
class LMacWindow;
namespace appkit {
class MenuItem;
class View;
}  // namespace appkit

// The controller of a native toolbar: it owns the appkit toolbar, provides its items (made from
// the LToolBar's records as LCocoaToolbarItemImpl objects) and carries out the per-command
// operations on the items the toolbar currently holds. It is also the target of the items'
// buttons and menu forms ("handleItemClick:"), turning a click into the window's command. Owned by
// its LToolBar; main thread only.
class LCocoaToolbarImpl : public appkit::ToolbarDelegate, public appkit::Responder {
 public:
  using Records = std::vector<const LToolBar::ToolBarItem*>;
  static constexpr char kClickAction[] = "handleItemClick:";

  // initWithWindow:toolbarID: the toolbar with customisation and autosave off, icons only.
  LCocoaToolbarImpl(LMacWindow* window, const char* toolbarID);
  ~LCocoaToolbarImpl() override;

  // Puts the toolbar on the window and inserts an item for every record (separators take no
  // place); nothing without records or while the window is not alive.
  void createItems();
  void showToolbar(bool show);
  bool isToolbarVisible() const;
  // Removes every item, the last first.
  void resetItems();
  void enableItem(int command, bool enabled);
  bool isItemEnabled(int command) const;
  // Hiding removes the item; showing puts it back at its place among the records.
  void showItem(int command, bool visible);
  bool isItemVisible(int command) const;
  void setItemLabel(int command, const char* label);
  void setItemIcon(int command, int icon);
  void setItemTooltip(int command, const char* toolTip);
  // setItemIcon without the record check.
  void setToolbarItemIcon(int command, int icon);
  void selectItem(int command, bool selected);
  bool isItemSelected(int command) const;
  void setDropDownCommand(int command, int dropDownCommand);
  // The item's horizontal extent in the content view's points, y 0 and the strip's height.
  gfx::Rect getDropDownItemBounds(int command) const;
  // Removes the items, detaches from the toolbar and takes the toolbar off the window.
  void destroyToolbar();
  // A click of an item's button (`sender`) or of its menu form (`menuSender`).
  void handleItemClick(appkit::View* sender, appkit::MenuItem* menuSender);
  // The item for the record at the index; null for a separator or a missing record.
  std::shared_ptr<LCocoaToolbarItemImpl> createItem(int index);
  // Flexible space, separator, else "<toolbar id>_<label>_<command>"; empty for no record.
  std::string getItemIdentifier(int index) const;
  const Records* items() const { return items_; }
  void setItems(const Records* records) { items_ = records; }
  appkit::Toolbar* toolbar() const { return toolbar_.get(); }
  const std::vector<std::shared_ptr<LCocoaToolbarItemImpl>>& createdItems() const {
    return created_;
  }

  // --- The item provider.
  std::shared_ptr<appkit::ToolbarItem> ItemForItemIdentifier(appkit::Toolbar& toolbar,
                                                             const std::string& identifier,
                                                             bool willBeInserted) override;
  std::vector<std::string> AllowedItemIdentifiers(appkit::Toolbar& toolbar) override;
  std::vector<std::string> DefaultItemIdentifiers(appkit::Toolbar&) override { return {}; }
  std::vector<std::string> SelectableItemIdentifiers(appkit::Toolbar& toolbar) override;
  void ToolbarDidRemoveItem(appkit::Toolbar& toolbar, appkit::ToolbarItem& item) override;
  bool ValidateToolbarItem(appkit::ToolbarItem& item) override;

  // --- Target of the buttons.
  bool RespondsToAction(std::string_view action) const override { return action == kClickAction; }
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

 private:
  // The first item in the toolbar with the command; null when none.
  LCocoaToolbarItemImpl* FindItem(int command) const;
  bool HasRecord(int command) const;
  bool WindowAlive() const;

  std::shared_ptr<appkit::Toolbar> toolbar_;
  LMacWindow* window_;
  const Records* items_ = nullptr;
  std::vector<std::shared_ptr<LCocoaToolbarItemImpl>> created_;
};
