#pragma once

#include <memory>
#include <string>

#include "platform/graphics/geometry.h"

namespace appkit {

class MenuItem;
class Toolbar;
class View;

// Identifiers of the standard items every toolbar makes itself.
constexpr char kToolbarFlexibleSpaceItemIdentifier[] = "NSToolbarFlexibleSpaceItem";
constexpr char kToolbarSeparatorItemIdentifier[] = "NSToolbarSeparatorItem";

// One item of a toolbar: an identifier, a label, a view shown in the toolbar's strip between a
// minimum and a maximum size, an enabled state brought up to date by validation, and the menu
// item that stands for it in the overflow menu when the strip is too narrow to show it. The
// toolbar's delegate makes the items; the toolbar keeps the inserted ones. Main thread only.
class ToolbarItem {
 public:
  explicit ToolbarItem(std::string identifier);
  virtual ~ToolbarItem();
  ToolbarItem(const ToolbarItem&) = delete;
  ToolbarItem& operator=(const ToolbarItem&) = delete;

  virtual const char* ClassName() const { return "ToolbarItem"; }
  const std::string& ItemIdentifier() const { return identifier_; }
  // The toolbar the item is in; null while it is in none.
  Toolbar* GetToolbar() const { return toolbar_; }

  const std::string& Label() const { return label_; }
  void SetLabel(std::string label) { label_ = std::move(label); }
  const std::string& ToolTip() const { return toolTip_; }
  void SetToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }
  const std::shared_ptr<View>& GetView() const { return view_; }
  void SetView(std::shared_ptr<View> view);
  gfx::Size MinSize() const { return minSize_; }
  void SetMinSize(gfx::Size size);
  gfx::Size MaxSize() const { return maxSize_; }
  void SetMaxSize(gfx::Size size);
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
  // What the overflow menu shows for the item; without one the item's label with no action.
  const std::shared_ptr<MenuItem>& MenuFormRepresentation() const { return menuForm_; }
  void SetMenuFormRepresentation(std::shared_ptr<MenuItem> item) { menuForm_ = std::move(item); }
  // Brings the enabled state up to date: the toolbar's delegate decides (ToolbarDelegate::
  // ValidateToolbarItem) when there is one.
  virtual void Validate();
  virtual bool AllowsDuplicatesInToolbar() const { return false; }

  // A standard item whose width follows the room left in the strip.
  bool IsFlexibleSpace() const { return identifier_ == kToolbarFlexibleSpaceItemIdentifier; }

 private:
  friend class Toolbar;
  void SizeChanged();

  std::string identifier_;
  std::string label_;
  std::string toolTip_;
  std::shared_ptr<View> view_;
  gfx::Size minSize_;
  gfx::Size maxSize_;
  bool enabled_ = true;
  std::shared_ptr<MenuItem> menuForm_;
  Toolbar* toolbar_ = nullptr;
};

}  // namespace appkit
