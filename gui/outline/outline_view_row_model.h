#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/sort_descriptor.h"
#include "platform/graphics/color.h"

namespace appkit {
class PasteboardItem;
class TreeNode;
}  // namespace appkit
class LCocoaOutlineViewItemModel;
class LCocoaOutlineViewRowDelegate;

// The pasteboard type of an outline view row dragged within the program; its data is the row's
// first-column text.
extern const char kOutlineViewRowPasteboardType[];

// One row of an outline view: the represented object of the row's tree node. It knows whether
// it may hold child rows and is expanded, its check mark, its colours, and reaches its cells
// through its delegate (in practice the list or tree view's row model itself). Sort descriptors
// read a column's text by the column identifier as key. The tree node and the delegate are not
// owned (the node owns the row). Main thread.
class LCocoaOutlineViewRowModel : public appkit::KeyValueCoding {
 public:
  LCocoaOutlineViewRowModel() = default;

  // The delegate's cell of the column, or null.
  LCocoaOutlineViewItemModel* getColumnItem(const std::string& columnId) const;
  // The delegate's text of the column; empty without a delegate.
  std::string getColumnText(const std::string& columnId) const;
  appkit::KeyValue ValueForKey(const std::string& key) const override;
  // What a drag of the row carries: kOutlineViewRowPasteboardType with the text of the column.
  virtual std::shared_ptr<appkit::PasteboardItem> pasteboardWriter(
      const std::string& firstColumnId) const;

  appkit::TreeNode* treeNode() const { return _treeNode; }
  void setTreeNode(appkit::TreeNode* node) { _treeNode = node; }
  bool canHaveChildRows() const { return _canHaveChildRows; }
  void setCanHaveChildRows(bool canHave) { _canHaveChildRows = canHave; }
  bool isExpanded() const { return _expanded; }
  void setExpanded(bool expanded) { _expanded = expanded; }
  LCocoaOutlineViewRowDelegate* delegate() const { return _delegate; }
  void setDelegate(LCocoaOutlineViewRowDelegate* delegate) { _delegate = delegate; }
  bool checkboxState() const { return _checkboxState; }
  void setCheckboxState(bool checked) { _checkboxState = checked; }
  bool showCheckBox() const { return _showCheckBox; }
  void setShowCheckBox(bool show) { _showCheckBox = show; }
  // None: the platform's default.
  const std::optional<gfx::Color>& textColor() const { return _textColor; }
  void setTextColor(std::optional<gfx::Color> color) { _textColor = color; }
  const std::optional<gfx::Color>& backgroundColor() const { return _backgroundColor; }
  void setBackgroundColor(std::optional<gfx::Color> color) { _backgroundColor = color; }

 private:
  bool _canHaveChildRows = false;
  bool _expanded = false;
  bool _checkboxState = false;
  bool _showCheckBox = true;
  appkit::TreeNode* _treeNode = nullptr;
  LCocoaOutlineViewRowDelegate* _delegate = nullptr;
  std::optional<gfx::Color> _textColor;
  std::optional<gfx::Color> _backgroundColor;
};
