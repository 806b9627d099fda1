#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/appkit/table_view.h"
#include "platform/appkit/tree_node.h"

namespace appkit {

class OutlineView;

// Where an outline view's items come from: the children of an item (null: the top level).
// Items are tree nodes owned by the data source; the view keeps the ones it shows alive until
// its next reload.
class OutlineViewDataSource {
 public:
  virtual ~OutlineViewDataSource() = default;
  virtual int NumberOfChildrenOfItem(OutlineView& view, TreeNode* item) = 0;
  virtual TreeNode* ChildOfItem(OutlineView& view, int index, TreeNode* item) = 0;
  // Whether the item shows a disclosure triangle and may be expanded.
  virtual bool IsItemExpandable(OutlineView& view, TreeNode* item) = 0;
};

// What an outline view asks and tells its client. Every operation has a neutral default.
class OutlineViewDelegate {
 public:
  virtual ~OutlineViewDelegate() = default;
  // The cell view of an item in a column (reuse one with OutlineView::MakeViewWithIdentifier);
  // null leaves the cell empty.
  virtual std::shared_ptr<View> ViewForTableColumn(OutlineView& /*view*/,
                                                   TableColumn* /*column*/,
                                                   TreeNode* /*item*/) {
    return nullptr;
  }
  // The row view of an item; null: a plain TableRowView.
  virtual std::shared_ptr<TableRowView> RowViewForItem(OutlineView& /*view*/, TreeNode* /*item*/) {
    return nullptr;
  }
  virtual void DidAddRowView(OutlineView& /*view*/, TableRowView& /*rowView*/, int /*row*/) {}
  virtual void SelectionDidChange(OutlineView& /*view*/) {}
  virtual void ItemDidExpand(OutlineView& /*view*/, TreeNode* /*item*/) {}
  virtual void ItemDidCollapse(OutlineView& /*view*/, TreeNode* /*item*/) {}
  virtual void SortDescriptorsDidChange(OutlineView& /*view*/,
                                        const SortDescriptors& /*oldDescriptors*/) {}

  // --- Dragging rows out.
  // The pasteboard item for a dragged item; null leaves it out of the drag (no item: no drag).
  virtual std::shared_ptr<PasteboardItem> PasteboardWriterForItem(OutlineView& /*view*/,
                                                                  TreeNode* /*item*/) {
    return nullptr;
  }
  virtual void DraggingSessionWillBegin(OutlineView& /*view*/,
                                        DraggingSession& /*session*/,
                                        gfx::Point /*screenPoint*/,
                                        const std::vector<TreeNode*>& /*items*/) {}
  virtual void DraggingSessionMoved(OutlineView& /*view*/,
                                    DraggingSession& /*session*/,
                                    gfx::Point /*screenPoint*/) {}
  virtual void DraggingSessionEnded(OutlineView& /*view*/,
                                    DraggingSession& /*session*/,
                                    gfx::Point /*screenPoint*/,
                                    DragOperation /*operation*/) {}

  // --- Drops on the view (its dragging-destination calls, passed on unchanged).
  virtual DragOperation DraggingEntered(OutlineView& /*view*/, DraggingInfo& /*info*/) {
    return kDragOperationNone;
  }
  virtual DragOperation DraggingUpdated(OutlineView& /*view*/, DraggingInfo& /*info*/) {
    return kDragOperationNone;
  }
  virtual void DraggingExited(OutlineView& /*view*/, DraggingInfo& /*info*/) {}
  virtual void DraggingEnded(OutlineView& /*view*/, DraggingInfo& /*info*/) {}
  virtual bool PrepareForDragOperation(OutlineView& /*view*/, DraggingInfo& /*info*/) {
    return false;
  }
  virtual bool PerformDragOperation(OutlineView& /*view*/, DraggingInfo& /*info*/) { return false; }
};

// A table whose rows are a tree of items: the top-level items, each followed by its children
// while it is expanded. The outline column shows each row indented by its level, with a
// disclosure triangle before expandable items; a click on the triangle (or Right and Left
// arrows) expands and collapses. Row numbers follow the expansion. Data source and delegate are
// not owned. Main thread only.
class OutlineView : public TableView {
 public:
  static constexpr double kDisclosureWidth = 16;

  explicit OutlineView(const gfx::Rect& frame = gfx::Rect());
  ~OutlineView() override;
  const char* ClassName() const override { return "OutlineView"; }

  OutlineViewDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(OutlineViewDataSource* dataSource);
  OutlineViewDelegate* Delegate() const { return delegate_; }
  void SetDelegate(OutlineViewDelegate* delegate) { delegate_ = delegate; }

  // The column that shows the tree (indentation and triangles); the first column when none set.
  TableColumn* OutlineTableColumn() const;
  void SetOutlineTableColumn(TableColumn* column);
  double IndentationPerLevel() const { return indentation_; }
  void SetIndentationPerLevel(double indentation);

  // --- Items and rows.
  // The item shown at a row; null outside the rows. Subclasses may number rows their own way.
  virtual TreeNode* ItemAtRow(int row);
  // The row of an item; -1 when it does not show (a collapsed ancestor, or none of ours).
  int RowForItem(const TreeNode* item) const;
  // The parent item of a shown item; null for top-level items and items that do not show.
  TreeNode* ParentForItem(const TreeNode* item) const;
  // 0 for top-level items; -1 for an item or row that does not show.
  int LevelForItem(const TreeNode* item) const;
  int LevelForRow(int row) const;
  bool IsExpandable(TreeNode* item);
  bool IsItemExpanded(const TreeNode* item) const;
  // Expands an expandable item (and with `expandChildren` its descendants); the delegate learns
  // of each item that opened. Rows below move down; the selection follows its items.
  void ExpandItem(TreeNode* item, bool expandChildren = false);
  void CollapseItem(TreeNode* item, bool collapseChildren = false);
  // Reads the item's row again (with `reloadChildren` also its children).
  void ReloadItem(TreeNode* item, bool reloadChildren = false);
  // The data source removed these children of `parent` (null: the top level): their rows go.
  void RemoveItemsAtIndexes(const IndexSet& indexes, TreeNode* parent, uint64_t animationOptions);
  // The disclosure triangle's rectangle of a row; empty when the row has none.
  gfx::Rect FrameOfOutlineCellAtRow(int row);

  void ReloadData() override;
  void KeyDown(const Event& event) override;

  // --- DraggingSource and DraggingDestination: passed to the delegate.
  void DraggingSessionMovedToPoint(DraggingSession& session, gfx::Point screenPoint) override;
  void DraggingSessionEndedAtPoint(DraggingSession& session,
                                   gfx::Point screenPoint,
                                   DragOperation operation) override;
  DragOperation DraggingEntered(DraggingInfo& info) override;
  DragOperation DraggingUpdated(DraggingInfo& info) override;
  void DraggingExited(DraggingInfo& info) override;
  bool PrepareForDragOperation(DraggingInfo& info) override;
  bool PerformDragOperation(DraggingInfo& info) override;
  void DraggingEnded(DraggingInfo& info) override;

 protected:
  int NumberOfRowsFromSource() override;
  std::shared_ptr<View> MakeCellView(TableColumn& column, int row) override;
  std::shared_ptr<TableRowView> MakeRowView(int row) override;
  void DidAddRowView(TableRowView& rowView, int row) override;
  void SelectionDidChange() override;
  void SortDescriptorsDidChange(const SortDescriptors& oldDescriptors) override;
  std::shared_ptr<PasteboardItem> PasteboardWriterForRow(int row) override;
  void DraggingSessionWillBeginForRows(DraggingSession& session,
                                       gfx::Point screenPoint,
                                       const IndexSet& rows) override;
  double CellIndentForRow(int column, int row) const override;
  bool MouseDownAtRow(int row, int column, gfx::Point point) override;
  void LayoutRowDecorations(TableRowView& rowView, int row) override;

 private:
  struct Row {
    TreeNode* item;
    std::shared_ptr<TreeNode> hold;  // keeps a shown item alive until the next rebuild
    int level;
  };
  // Walks the data source from the top level into the expanded items.
  void RebuildRows();
  void AppendRows(TreeNode* parent, int level);
  // Rebuilds the rows keeping the selected items (of `selected`) selected; tells the delegate
  // when some of them no longer show.
  void RowsChanged(const std::vector<TreeNode*>& selected);
  std::vector<TreeNode*> SelectedItems();
  void SetExpanded(TreeNode* item, bool expanded, bool recursive);
  int OutlineColumnIndex() const;

  OutlineViewDataSource* dataSource_ = nullptr;
  OutlineViewDelegate* delegate_ = nullptr;
  TableColumn* outlineColumn_ = nullptr;
  double indentation_ = 16;
  std::vector<Row> items_;
  std::map<const TreeNode*, std::weak_ptr<TreeNode>> expanded_;
  std::vector<TreeNode*> draggedItems_;
};

}  // namespace appkit
