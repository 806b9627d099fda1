/*
 * Shows a tree as the flat rows of a table. RebuildRows walks the data source depth first,
 * entering only expanded items, and stores the visible rows in items_, which the row, level and
 * parent lookups read. Expanding and collapsing change expanded_ and then rebuild through
 * RowsChanged, which carries the selection over by item, while RemoveItemsAtIndexes edits items_
 * directly. Triangle presses and arrow keys end in the same expand and collapse calls, and the
 * hooks for cells, row views and pasteboard items turn a row into its item for the delegate.
 */
#include "platform/appkit/outline_view.h"

#include <algorithm>
#include <cstring>

#include "platform/appkit/dragging_session.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_row_view.h"
#include "platform/graphics/canvas.h"

namespace appkit {

namespace {

constexpr char kDisclosureClassName[] = "DisclosureTriangle";

// The triangle before an expandable item: pointing right while collapsed, down while expanded.
// It takes no clicks itself; the outline view toggles on a press in its rectangle.
class DisclosureTriangle : public View {
 public:
  const char* ClassName() const override { return kDisclosureClassName; }
  std::optional<int> InspectionState() const override { return expanded_ ? 1 : 0; }
  bool IsFlipped() const override { return true; }
  void SetExpanded(bool expanded) {
    if (expanded_ != expanded)
      SetNeedsDisplay(true);
    expanded_ = expanded;
  }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) override {
    const gfx::Rect b = Bounds();
    // At most 9 points and never larger than the bounds: in a 20 by 30 box the size is 9 and x
    // starts at 5.5.
    const double size = std::min({9.0, b.Width(), b.Height()});
    const double x = b.MidX() - size / 2, y = b.MidY() - size / 2;
    canvas.Save();
    canvas.SetFillColor(GetSystemColor(SystemColor::kControlText));
    // The view is flipped, so the larger y of the last point makes the tip point down.
    if (expanded_) {
      canvas.MoveTo(gfx::Point{x, y + size * 0.2});
      canvas.LineTo(gfx::Point{x + size, y + size * 0.2});
      canvas.LineTo(gfx::Point{x + size / 2, y + size * 0.9});
    } else {
      canvas.MoveTo(gfx::Point{x + size * 0.2, y});
      canvas.LineTo(gfx::Point{x + size * 0.9, y + size / 2});
      canvas.LineTo(gfx::Point{x + size * 0.2, y + size});
    }
    canvas.ClosePath();
    canvas.FillPath();
    canvas.Restore();
  }

 private:
  bool expanded_ = false;
};

// Finds the triangle by its class name, and the cast relies on no other subview using that name.
// The pointer stays owned by the row view; null means the row has no triangle.
DisclosureTriangle* FindTriangle(View& rowView) {
  for (const auto& sub : rowView.Subviews()) {
    if (std::strcmp(sub->ClassName(), kDisclosureClassName) == 0)
      return static_cast<DisclosureTriangle*>(sub.get());
  }
  return nullptr;
}

}  // namespace

OutlineView::OutlineView(const gfx::Rect& frame) : TableView(frame) {}

OutlineView::~OutlineView() = default;

// Reloads at once; a null source leaves no rows.
void OutlineView::SetDataSource(OutlineViewDataSource* dataSource) {
  dataSource_ = dataSource;
  ReloadData();
}

TableColumn* OutlineView::OutlineTableColumn() const {
  // The chosen column counts only while it belongs to this table; otherwise the first column
  // carries the triangles.
  if (outlineColumn_ && outlineColumn_->GetTableView() == this)
    return outlineColumn_;
  return TableColumns().empty() ? nullptr : TableColumns().front().get();
}

void OutlineView::SetOutlineTableColumn(TableColumn* column) {
  outlineColumn_ = column;
  // Indents depend on the outline column, so the rows are refreshed with the selection as it was.
  RowsDidChange(SelectedRowIndexes(), false);
}

int OutlineView::OutlineColumnIndex() const {
  const TableColumn* column = OutlineTableColumn();
  for (int i = 0; i < NumberOfColumns(); ++i) {
    if (TableColumns()[i].get() == column)
      return i;
  }
  return -1;
}

void OutlineView::SetIndentationPerLevel(double indentation) {
  indentation_ = std::max(0.0, indentation);
  RowsDidChange(SelectedRowIndexes(), false);
}

// --- Rows.

void OutlineView::RebuildRows() {
  items_.clear();
  // Drops the entries of destroyed items, so the map does not keep growing with addresses that no
  // longer mean anything.
  for (auto it = expanded_.begin(); it != expanded_.end();)
    it = it->second.expired() ? expanded_.erase(it) : std::next(it);
  if (dataSource_)
    AppendRows(nullptr, 0);
}

void OutlineView::AppendRows(TreeNode* parent, int level) {
  // Adds each child just before its own visible descendants. With A expanded over B and C,
  // followed by D, the rows are A, B, C, D at levels 0, 1, 1, 0. Other methods rely on this order
  // to find parents and subtrees.
  const int count = dataSource_->NumberOfChildrenOfItem(*this, parent);
  for (int i = 0; i < count; ++i) {
    TreeNode* child = dataSource_->ChildOfItem(*this, i, parent);
    if (!child)
      continue;
    // The locked pointer keeps the item alive as long as its row exists; it is null for an item
    // that no shared_ptr owns.
    items_.push_back(Row{child, child->weak_from_this().lock(), level});
    // An item that stops being expandable shows no children but keeps its expanded entry, so they
    // return if it becomes expandable again.
    if (IsItemExpanded(child) && dataSource_->IsItemExpandable(*this, child))
      AppendRows(child, level + 1);
  }
}

std::vector<TreeNode*> OutlineView::SelectedItems() {
  std::vector<TreeNode*> items;
  for (int row : SelectedRowIndexes()) {
    // Selected rows past the end of items_ are skipped.
    if (row < static_cast<int>(items_.size()))
      items.push_back(items_[row].item);
  }
  return items;
}

void OutlineView::RowsChanged(const std::vector<TreeNode*>& selected) {
  // Keep the selected items alive while the rows are rebuilt.
  std::vector<std::shared_ptr<TreeNode>> hold;
  for (const Row& row : items_)
    hold.push_back(row.hold);
  RebuildRows();
  // Items that no longer show, such as those inside a collapsed parent, drop out of the selection.
  // With three selected and two found, the sizes differ and the table is told that the selection
  // changed.
  IndexSet rows;
  for (TreeNode* item : selected) {
    if (const int row = RowForItem(item); row >= 0)
      rows.insert(row);
  }
  RowsDidChange(rows, rows.size() != selected.size());
}

void OutlineView::ReloadData() {
  // The rows must be rebuilt first, because the table's row count is answered from items_.
  RebuildRows();
  TableView::ReloadData();
}

int OutlineView::NumberOfRowsFromSource() {
  return static_cast<int>(items_.size());
}

TreeNode* OutlineView::ItemAtRow(int row) {
  if (row < 0 || row >= static_cast<int>(items_.size()))
    return nullptr;
  return items_[row].item;
}

// Compares addresses over the visible rows only, so an item inside a collapsed parent gives -1.
int OutlineView::RowForItem(const TreeNode* item) const {
  if (!item)
    return -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].item == item)
      return static_cast<int>(i);
  }
  return -1;
}

TreeNode* OutlineView::ParentForItem(const TreeNode* item) const {
  const int row = RowForItem(item);
  if (row < 0)
    return nullptr;
  // The nearest earlier row with a lower level is the parent. With levels 0, 1, 2, 1, the last row
  // passes over rows 2 and 1 and finds row 0. A top-level item finds none.
  for (int r = row - 1; r >= 0; --r) {
    if (items_[r].level < items_[row].level)
      return items_[r].item;
  }
  return nullptr;
}

int OutlineView::LevelForItem(const TreeNode* item) const {
  return LevelForRow(RowForItem(item));
}

int OutlineView::LevelForRow(int row) const {
  if (row < 0 || row >= static_cast<int>(items_.size()))
    return -1;
  return items_[row].level;
}

bool OutlineView::IsExpandable(TreeNode* item) {
  return item && dataSource_ && dataSource_->IsItemExpandable(*this, item);
}

bool OutlineView::IsItemExpanded(const TreeNode* item) const {
  auto it = expanded_.find(item);
  // The map is keyed by address, so a new item could sit where a destroyed one was; the weak
  // pointer has then expired and the stale entry does not count.
  return it != expanded_.end() && it->second.lock().get() == item;
}

// Changes only the expanded state; the caller rebuilds the rows afterwards, so a delegate told
// from here still sees the old rows. It is told only about items whose state really changes.
void OutlineView::SetExpanded(TreeNode* item, bool expanded, bool recursive) {
  if (!IsExpandable(item))
    return;
  if (IsItemExpanded(item) != expanded) {
    if (expanded)
      expanded_[item] = item->weak_from_this();
    else
      expanded_.erase(item);
    if (delegate_) {
      if (expanded)
        delegate_->ItemDidExpand(*this, item);
      else
        delegate_->ItemDidCollapse(*this, item);
    }
  }
  if (!recursive)
    return;
  // Children are visited even when the item itself was already in the wanted state. They come from
  // the data source, so hidden ones are reached too; null or unexpandable children return at the
  // top.
  const int count = dataSource_->NumberOfChildrenOfItem(*this, item);
  for (int i = 0; i < count; ++i)
    SetExpanded(dataSource_->ChildOfItem(*this, i, item), expanded, true);
}

void OutlineView::ExpandItem(TreeNode* item, bool expandChildren) {
  // The selection is remembered as items, because row numbers shift once children appear or
  // disappear.
  const std::vector<TreeNode*> selected = SelectedItems();
  SetExpanded(item, true, expandChildren);
  RowsChanged(selected);
}

void OutlineView::CollapseItem(TreeNode* item, bool collapseChildren) {
  const std::vector<TreeNode*> selected = SelectedItems();
  SetExpanded(item, false, collapseChildren);
  RowsChanged(selected);
}

void OutlineView::ReloadItem(TreeNode* item, bool reloadChildren) {
  // Reloading children rebuilds all rows, whichever item is given; otherwise just the cells of the
  // item's own row are reloaded, and nothing happens if it is not showing.
  if (reloadChildren) {
    RowsChanged(SelectedItems());
    return;
  }
  const int row = RowForItem(item);
  if (row < 0)
    return;
  IndexSet columns;
  for (int c = 0; c < NumberOfColumns(); ++c)
    columns.insert(c);
  ReloadDataForRowIndexes(IndexSet{row}, columns);
}

void OutlineView::RemoveItemsAtIndexes(const IndexSet& indexes,
                                       TreeNode* parent,
                                       uint64_t /*animationOptions*/) {
  // The rows of the parent's children as they show now: the data source may already have
  // changed, so the rows are not asked again.
  const int parentRow = parent ? RowForItem(parent) : -1;
  // Children of a hidden or collapsed parent have no rows to remove.
  if (parent && (parentRow < 0 || !IsItemExpanded(parent)))
    return;
  const int level = parent ? items_[parentRow].level + 1 : 0;
  std::vector<bool> removed(items_.size(), false);
  // Counts the parent's direct children; deeper rows take over the decision made for the child
  // above them. Removing index 0 from top-level rows A, A1, B with A1 inside A marks A and A1,
  // while B becomes child 1 and stays.
  int childIndex = -1;
  bool inRemovedChild = false;
  for (size_t r = static_cast<size_t>(parentRow + 1); r < items_.size(); ++r) {
    // A row above the children's level ends the parent's subtree.
    if (items_[r].level < level)
      break;
    if (items_[r].level == level) {
      ++childIndex;
      inRemovedChild = indexes.count(childIndex) != 0;
    }
    removed[r] = inRemovedChild;
  }
  const IndexSet oldSelection = SelectedRowIndexes();
  IndexSet selection;
  std::vector<Row> kept;
  // Keeps the removed items alive until the method returns, so they outlast the table's update.
  std::vector<std::shared_ptr<TreeNode>> hold;
  for (size_t r = 0; r < items_.size(); ++r) {
    if (removed[r]) {
      hold.push_back(items_[r].hold);
      continue;
    }
    // A kept row's new number is the count of rows kept before it: if rows 0 and 1 go, a selected
    // row 2 becomes row 0.
    if (oldSelection.count(static_cast<int>(r)))
      selection.insert(static_cast<int>(kept.size()));
    kept.push_back(items_[r]);
  }
  // Indexes that match no shown child change nothing, and the table is not told.
  if (kept.size() == items_.size())
    return;
  items_ = std::move(kept);
  RowsDidChange(selection, selection.size() != oldSelection.size());
}

// Gives an empty rectangle for an item that cannot expand, which the layout and press code read as
// having no triangle. With the column at 0, spacing 4, indentation 16 and level 2, x is 0 + 2 + 32
// = 34.
gfx::Rect OutlineView::FrameOfOutlineCellAtRow(int row) {
  TreeNode* item = ItemAtRow(row);
  const int column = OutlineColumnIndex();
  if (!item || column < 0 || !IsExpandable(item))
    return gfx::Rect();
  const gfx::Rect rowRect = RectOfRow(row);
  const gfx::Rect columnRect = RectOfColumn(column);
  const double x =
      columnRect.X() + IntercellSpacing().width / 2 + std::max(0, LevelForRow(row)) * indentation_;
  return gfx::Rect(x, rowRect.Y(), kDisclosureWidth, rowRect.Height());
}

double OutlineView::CellIndentForRow(int column, int row) const {
  if (column != OutlineColumnIndex())
    return 0;
  // The triangle's width is reserved for every item, expandable or not, so the cells of siblings
  // line up.
  return std::max(0, LevelForRow(row)) * indentation_ + kDisclosureWidth;
}

// May run again for the same row view: an existing triangle is moved and updated, and it is
// removed once the item can no longer expand.
void OutlineView::LayoutRowDecorations(TableRowView& rowView, int row) {
  DisclosureTriangle* triangle = FindTriangle(rowView);
  const gfx::Rect frame = FrameOfOutlineCellAtRow(row);
  if (frame.IsEmpty()) {
    if (triangle)
      triangle->RemoveFromSuperview();
    return;
  }
  if (!triangle) {
    auto made = std::make_shared<DisclosureTriangle>();
    triangle = made.get();
    rowView.AddSubview(std::move(made));
  }
  // The frame is in the outline view's coordinates; subtracting the row's top makes it relative to
  // the row view, so a row at y 40 gets its triangle at 0.
  triangle->SetFrame(frame.Offset(0, -RectOfRow(row).Y()));
  triangle->SetExpanded(IsItemExpanded(ItemAtRow(row)));
}

// Returns true when the press hit the triangle and was used up by toggling the item, and false
// when it is left to the caller.
bool OutlineView::MouseDownAtRow(int row, int /*column*/, gfx::Point point) {
  const gfx::Rect frame = FrameOfOutlineCellAtRow(row);
  if (frame.IsEmpty() || !frame.Contains(point))
    return false;
  TreeNode* item = ItemAtRow(row);
  if (IsItemExpanded(item))
    CollapseItem(item);
  else
    ExpandItem(item);
  return true;
}

void OutlineView::KeyDown(const Event& event) {
  const bool right = event.KeyCode() == kKeyRightArrow;
  if (!right && event.KeyCode() != kKeyLeftArrow) {
    TableView::KeyDown(event);
    return;
  }
  // Right opens the selected items, Left closes them (an item already closed selects its
  // parent).
  for (TreeNode* item : SelectedItems()) {
    if (right) {
      ExpandItem(item);
    } else if (IsItemExpanded(item)) {
      CollapseItem(item);
    } else if (TreeNode* parent = ParentForItem(item)) {
      // The parent replaces the whole selection, so the remaining items are not handled. A closed
      // top-level item has no parent and is left as it is.
      SelectRowIndexes(IndexSet{RowForItem(parent)}, false);
      ScrollRowToVisible(RowForItem(parent));
      return;
    }
  }
}

// --- The delegate's parts.

std::shared_ptr<View> OutlineView::MakeCellView(TableColumn& column, int row) {
  TreeNode* item = ItemAtRow(row);
  // Without a delegate or an item there is no view, and the caller gets null.
  return delegate_ && item ? delegate_->ViewForTableColumn(*this, &column, item) : nullptr;
}

std::shared_ptr<TableRowView> OutlineView::MakeRowView(int row) {
  TreeNode* item = ItemAtRow(row);
  return delegate_ && item ? delegate_->RowViewForItem(*this, item) : nullptr;
}

void OutlineView::DidAddRowView(TableRowView& rowView, int row) {
  if (delegate_)
    delegate_->DidAddRowView(*this, rowView, row);
}

void OutlineView::SelectionDidChange() {
  if (delegate_)
    delegate_->SelectionDidChange(*this);
}

void OutlineView::SortDescriptorsDidChange(const SortDescriptors& oldDescriptors) {
  if (delegate_)
    delegate_->SortDescriptorsDidChange(*this, oldDescriptors);
}

std::shared_ptr<PasteboardItem> OutlineView::PasteboardWriterForRow(int row) {
  TreeNode* item = ItemAtRow(row);
  return delegate_ && item ? delegate_->PasteboardWriterForItem(*this, item) : nullptr;
}

void OutlineView::DraggingSessionWillBeginForRows(DraggingSession& session,
                                                  gfx::Point screenPoint,
                                                  const IndexSet& rows) {
  // The list is filled here and emptied when the session ends, so its raw pointers are kept only
  // for one drag.
  draggedItems_.clear();
  for (int row : rows) {
    if (TreeNode* item = ItemAtRow(row))
      draggedItems_.push_back(item);
  }
  if (delegate_)
    delegate_->DraggingSessionWillBegin(*this, session, screenPoint, draggedItems_);
}

void OutlineView::DraggingSessionMovedToPoint(DraggingSession& session, gfx::Point screenPoint) {
  if (delegate_)
    delegate_->DraggingSessionMoved(*this, session, screenPoint);
}

void OutlineView::DraggingSessionEndedAtPoint(DraggingSession& session,
                                              gfx::Point screenPoint,
                                              DragOperation operation) {
  // Cleared before the delegate is told, so the list is already empty if the delegate starts
  // something new.
  draggedItems_.clear();
  if (delegate_)
    delegate_->DraggingSessionEnded(*this, session, screenPoint, operation);
}

DragOperation OutlineView::DraggingEntered(DraggingInfo& info) {
  // Without a delegate nothing can be dropped: this and the update answer with no operation, and
  // preparing and performing return false.
  return delegate_ ? delegate_->DraggingEntered(*this, info) : kDragOperationNone;
}

DragOperation OutlineView::DraggingUpdated(DraggingInfo& info) {
  return delegate_ ? delegate_->DraggingUpdated(*this, info) : kDragOperationNone;
}

void OutlineView::DraggingExited(DraggingInfo& info) {
  if (delegate_)
    delegate_->DraggingExited(*this, info);
}

bool OutlineView::PrepareForDragOperation(DraggingInfo& info) {
  return delegate_ && delegate_->PrepareForDragOperation(*this, info);
}

bool OutlineView::PerformDragOperation(DraggingInfo& info) {
  return delegate_ && delegate_->PerformDragOperation(*this, info);
}

void OutlineView::DraggingEnded(DraggingInfo& info) {
  if (delegate_)
    delegate_->DraggingEnded(*this, info);
}

}  // namespace appkit
