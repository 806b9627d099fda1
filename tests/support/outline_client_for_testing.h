/*
 * Feeds an outline view from a small tree of named rows and records what the view reports back.
 * The client is both data source and delegate: the view asks it for children and cells, and its
 * selection, expansion and drag callbacks append lines to one list in the order they come. A test
 * builds nodes, hangs them under the client's root, and then compares that list with what it
 * expects.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/dragging.h"
#include "platform/appkit/outline_view.h"
#include "platform/appkit/pasteboard_item.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/text_field.h"

namespace tarvel::test {

// Dragged rows are written and read back under this one type, so both sides of a drag must use it.
inline constexpr char kOutlineRowType[] = "com.example.outline-row";

// A row object of the outline tests: its name under every key.
class OutlineTestRow : public appkit::KeyValueCoding {
 public:
  explicit OutlineTestRow(std::string name) : name(std::move(name)) {}
  // As the key is ignored, sorting by any column's key compares names.
  appkit::KeyValue ValueForKey(const std::string& /*key*/) const override {
    return appkit::KeyValue{name, this};
  }
  std::string name;
};

// A non-null node must carry an OutlineTestRow, since the cast is unchecked. The client's root
// carries none, so it must not be passed here.
inline std::string NameOf(const appkit::TreeNode* node) {
  return node ? static_cast<const OutlineTestRow*>(node->RepresentedObject())->name : "(none)";
}

// Builds a node with one level of children; deeper trees are made by appending nodes to the
// result.
inline std::shared_ptr<appkit::TreeNode> OutlineTestNode(
    const std::string& name,
    const std::vector<std::string>& children = {}) {
  auto node = appkit::TreeNode::Make(std::make_shared<OutlineTestRow>(name));
  for (const std::string& child : children)
    node->AppendChild(appkit::TreeNode::Make(std::make_shared<OutlineTestRow>(child)));
  return node;
}

// Data source and delegate over a tree of named rows: cells are text fields reused by the
// column's identifier; everything the view tells is recorded.
class OutlineTestClient : public appkit::OutlineViewDataSource, public appkit::OutlineViewDelegate {
 public:
  int NumberOfChildrenOfItem(appkit::OutlineView&, appkit::TreeNode* item) override {
    // A null item stands for the top level, so root itself is never shown as a row.
    return static_cast<int>((item ? item : root.get())->ChildNodes().size());
  }
  appkit::TreeNode* ChildOfItem(appkit::OutlineView&, int index, appkit::TreeNode* item) override {
    // Hands out a raw pointer that the tree still owns, so the node must stay in the tree while
    // the view uses it. The index must lie below the count given above.
    return (item ? item : root.get())->ChildNodes()[index].get();
  }
  bool IsItemExpandable(appkit::OutlineView&, appkit::TreeNode* item) override {
    return !item->IsLeaf();
  }

  std::shared_ptr<appkit::View> ViewForTableColumn(appkit::OutlineView& view,
                                                   appkit::TableColumn* column,
                                                   appkit::TreeNode* item) override {
    std::shared_ptr<appkit::View> reused = view.MakeViewWithIdentifier(column->Identifier());
    // Stays true once a cell has been reused, until the test resets it.
    reusedAny = reusedAny || reused;
    auto field = reused ? std::static_pointer_cast<appkit::TextField>(reused)
                        : std::make_shared<appkit::TextField>();
    // All properties are set on reused fields too, so a cell doesn't keep the name or editability
    // of the row it showed before. A change of editableCells reaches a cell only when it is asked
    // for again.
    field->SetIdentifier(column->Identifier());
    field->SetEditable(editableCells);
    field->SetSelectable(editableCells);
    field->SetBezeled(false);
    field->SetDrawsBackground(false);
    field->SetLineBreakMode(gfx::LineBreakMode::kTruncateMiddle);
    field->SetAllowsExpansionToolTips(true);
    field->SetStringValue(NameOf(item));
    return field;
  }
  void SelectionDidChange(appkit::OutlineView&) override { told.push_back("selection"); }
  void ItemDidExpand(appkit::OutlineView&, appkit::TreeNode* item) override {
    told.push_back("expand " + NameOf(item));
  }
  void ItemDidCollapse(appkit::OutlineView&, appkit::TreeNode* item) override {
    told.push_back("collapse " + NameOf(item));
  }
  void SortDescriptorsDidChange(appkit::OutlineView& view,
                                const appkit::SortDescriptors&) override {
    // The order is read from the view, not from the argument. Sorting must come before the reload,
    // which fetches the children in their new order.
    root->SortWithSortDescriptors(view.GetSortDescriptors(), true);
    view.ReloadData();
  }
  std::shared_ptr<appkit::PasteboardItem> PasteboardWriterForItem(appkit::OutlineView&,
                                                                  appkit::TreeNode* item) override {
    auto written = std::make_shared<appkit::PasteboardItem>();
    written->SetString(kOutlineRowType, NameOf(item));
    return written;
  }
  void DraggingSessionWillBegin(appkit::OutlineView&,
                                appkit::DraggingSession&,
                                gfx::Point,
                                const std::vector<appkit::TreeNode*>& items) override {
    std::string names;
    for (appkit::TreeNode* item : items)
      names += NameOf(item) + " ";
    // Each name is followed by a space, so dragging rows a and b records "drag a b " with a space
    // at the end.
    told.push_back("drag " + names);
  }
  void DraggingSessionEnded(appkit::OutlineView&,
                            appkit::DraggingSession&,
                            gfx::Point,
                            appkit::DragOperation op) override {
    told.push_back("ended " + std::to_string(op));
  }
  appkit::DragOperation DraggingEntered(appkit::OutlineView&, appkit::DraggingInfo&) override {
    return appkit::kDragOperationCopy;
  }
  bool PerformDragOperation(appkit::OutlineView&, appkit::DraggingInfo& info) override {
    // Adds one entry per dragged item, with "?" for an item that has no string of the row type.
    // The tree itself is not changed.
    for (const auto& item : info.DraggingItems())
      told.push_back("dropped " + item->StringForType(kOutlineRowType).value_or("?"));
    return true;
  }

  // Owns the whole tree; its children are the top-level rows.
  std::shared_ptr<appkit::TreeNode> root = appkit::TreeNode::Make(nullptr);
  bool editableCells = false;
  bool reusedAny = false;
  std::vector<std::string> told;
};

}  // namespace tarvel::test
