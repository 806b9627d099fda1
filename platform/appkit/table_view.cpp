/*
 * Shows rows of equal height in columns and holds views mainly for the rows in sight. Changes of
 * columns, rows, size or scroll position lead to Tile, which sets the frame, recycles the views of
 * rows that left the visible rectangle and makes those that came in. The cells stored for a row
 * are in step with columns_, so adding, removing or moving a column discards the row views before
 * the next Tile. Clicks, keys and type-select end in ChangeSelection, which applies the selection
 * rules and then calls SelectionDidChange.
 */
#include "platform/appkit/table_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/appkit/clip_view.h"
#include "platform/appkit/dragging_session.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/pasteboard_item.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/table_cell_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_header_view.h"
#include "platform/appkit/table_row_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"

namespace appkit {

namespace {

// Typed letters within this time of each other search together (type-select).
constexpr int64_t kTypeSelectPauseMs = 1000;
// How far the pointer moves from a press on a selected row before the rows are dragged.
constexpr double kDragThreshold = 3;
// On a cell view the table hid because its column is hidden: the table shows again only the
// cells it hid itself, so a cell its delegate hid stays hidden.
constexpr char kHiddenByTableKey = 0;

// The text field a cell view is or holds directly; null when none.
TextField* CellTextField(View& cell) {
  // The cell itself is tried before its direct subviews. A field nested deeper is not found, so
  // its text takes no part in type-select.
  if (Control* control = cell.AsControl(); control && control->AsTextField())
    return control->AsTextField();
  for (const auto& sub : cell.Subviews()) {
    if (Control* control = sub->AsControl(); control && control->AsTextField())
      return control->AsTextField();
  }
  return nullptr;
}

std::string Lowered(std::string text) {
  // The cast is needed because std::tolower is undefined for negative values other than EOF, and a
  // plain char can be negative outside ASCII.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TableView::TableView(const gfx::Rect& frame)
    : View(frame), backgroundColor_(GetSystemColor(SystemColor::kControlBackground)) {
  SetFocusRingType(FocusRingType::kNone);
  header_ = std::make_shared<TableHeaderView>();
  header_->table_ = this;
}

TableView::~TableView() {
  // The observer's callback captures this, and the header and columns are shared objects with raw
  // pointers back to the table. These ties are cut here because the other side may outlive the
  // table.
  if (clipObserver_)
    NotificationCenter::Default().RemoveObserver(clipObserver_);
  if (header_)
    header_->table_ = nullptr;
  for (const auto& column : columns_)
    column->table_ = nullptr;
}

// --- Columns.

void TableView::AddTableColumn(std::shared_ptr<TableColumn> column) {
  // A column belongs to one table at a time: RemoveTableColumn on the old table must clear table_
  // before the column is added here.
  TARVEL_CHECK(column != nullptr && column->table_ == nullptr);
  column->table_ = this;
  columns_.push_back(std::move(column));
  // Existing rows have no cell for the new column. Tile would keep the visible ones as they are,
  // so they are discarded and made again.
  DiscardRowViews();
  ColumnsChanged();
}

void TableView::RemoveTableColumn(TableColumn* column) {
  for (auto it = columns_.begin(); it != columns_.end(); ++it) {
    if (it->get() == column) {
      DiscardRowViews();
      // Cleared before the erase, which destroys the column when the table holds the last
      // reference.
      column->table_ = nullptr;
      columns_.erase(it);
      ColumnsChanged();
      return;
    }
  }
}

void TableView::MoveColumn(int from, int to) {
  if (from < 0 || to < 0 || from >= NumberOfColumns() || to >= NumberOfColumns() || from == to)
    return;
  DiscardRowViews();
  std::shared_ptr<TableColumn> column = columns_[from];
  columns_.erase(columns_.begin() + from);
  // The index is the column's place after the move: with A, B, C, moving 0 to 2 first leaves B, C
  // and then gives B, C, A.
  columns_.insert(columns_.begin() + to, std::move(column));
  ColumnsChanged();
}

int TableView::ColumnWithIdentifier(const std::string& identifier) const {
  for (int i = 0; i < NumberOfColumns(); ++i) {
    if (columns_[i]->Identifier() == identifier)
      return i;
  }
  return -1;
}

TableColumn* TableView::TableColumnWithIdentifier(const std::string& identifier) const {
  const int i = ColumnWithIdentifier(identifier);
  return i < 0 ? nullptr : columns_[i].get();
}

int TableView::ColumnForView(const View* view) const {
  for (const auto& [row, views] : rows_) {
    for (size_t c = 0; c < views.cells.size(); ++c) {
      if (views.cells[c] && view && view->IsDescendantOf(views.cells[c].get()))
        return static_cast<int>(c);
    }
  }
  return -1;
}

int TableView::ColumnAtPoint(gfx::Point point) const {
  for (int i = 0; i < NumberOfColumns(); ++i) {
    const gfx::Rect rect = RectOfColumn(i);
    // The right edge belongs to the next column, so a point on a border matches one column only.
    // Hidden columns have no width and are passed over.
    if (!rect.IsEmpty() && point.x >= rect.MinX() && point.x < rect.MaxX())
      return i;
  }
  return -1;
}

int TableView::RowAtPoint(gfx::Point point) const {
  const double height = rowHeight_ + intercellSpacing_.height;
  if (point.y < 0 || height <= 0)
    return -1;
  // A row's band includes the spacing: with a row height of 20 and a spacing of 2, y = 45 gives
  // floor(45 / 22) = 2.
  const int row = static_cast<int>(std::floor(point.y / height));
  return row < numberOfRows_ ? row : -1;
}

void TableView::SetColumnAutoresizingStyle(TableColumnAutoresizingStyle style) {
  // Only stored here; the style takes effect at the next FitColumns.
  autoresizingStyle_ = style;
}

void TableView::SizeToFit() {
  FitColumns();
}

// Shares the difference between the columns' total width and the width they should fill: the
// table's visible width (or its frame's without a scroll view).
void TableView::FitColumns() {
  ScrollView* scroll = EnclosingScrollView();
  const double target = scroll ? scroll->ContentSize().width : Frame().Width();
  double total = 0;
  std::vector<TableColumn*> sizable;
  for (const auto& column : columns_) {
    if (column->IsHidden())
      continue;
    // Columns that may not be autoresized still count in the total, so the others make up the
    // whole difference.
    total += column->Width() + intercellSpacing_.width;
    if (column->ResizingMask() & kTableColumnAutoresizingMask)
      sizable.push_back(column.get());
  }
  const double delta = target - total;
  if (std::abs(delta) < 0.5 || sizable.empty() ||
      autoresizingStyle_ == TableColumnAutoresizingStyle::kNoColumnAutoresizing)
    return;
  if (autoresizingStyle_ == TableColumnAutoresizingStyle::kFirstColumnOnly) {
    sizable.front()->width_ = std::clamp(sizable.front()->Width() + delta,
                                         sizable.front()->MinWidth(), sizable.front()->MaxWidth());
  } else {
    // With a target of 300, a total of 260 and two sizable columns, each is offered 40 / 2 = 20
    // more and then held to its own limits. A negative difference shrinks them the same way.
    const double share = delta / static_cast<double>(sizable.size());
    for (TableColumn* column : sizable)
      column->width_ = std::clamp(column->Width() + share, column->MinWidth(), column->MaxWidth());
  }
  ColumnsChanged();
}

void TableView::SetIntercellSpacing(gfx::Size spacing) {
  intercellSpacing_ = spacing;
  ColumnsChanged();
}

void TableView::ColumnsChanged() {
  if (header_)
    header_->SetNeedsDisplay(true);
  Tile();
  SetNeedsDisplay(true);
}

// --- Header.

void TableView::SetHeaderView(std::shared_ptr<TableHeaderView> header) {
  if (header_) {
    // The old header lets go of the table first; otherwise it would go on forwarding its clicks
    // here.
    header_->table_ = nullptr;
    header_->RemoveFromSuperview();
  }
  header_ = std::move(header);
  if (header_)
    header_->table_ = this;
  // The table has not moved, but this call hands the new header to the scroll view. It can be
  // repeated because it drops its earlier observer first.
  ViewDidMoveToSuperview();
}

void TableView::HeaderClicked(int column) {
  if (column < 0 || column >= NumberOfColumns())
    return;
  const std::optional<SortDescriptor>& prototype = columns_[column]->SortDescriptorPrototype();
  if (!prototype)
    return;
  SortDescriptors descriptors = sortDescriptors_;
  std::optional<SortDescriptor> first;
  for (auto it = descriptors.begin(); it != descriptors.end(); ++it) {
    if (it->Key() == prototype->Key()) {
      // The column's sort again: the other direction when it already was the first.
      first = it == descriptors.begin() ? it->ReversedSortDescriptor() : *it;
      descriptors.erase(it);
      break;
    }
  }
  // With name and size in force, in that order, a click on size brings it to the front in the
  // direction it had, and a second click reverses it. Name stays behind as the lesser key. A
  // column not yet in the list starts with its prototype.
  descriptors.insert(descriptors.begin(), first ? *first : *prototype);
  SetSortDescriptors(std::move(descriptors));
}

// --- Rows.

void TableView::SetRowHeight(double height) {
  // The minimum matters because RowsInRect and RowsPerPage divide by the row height plus the
  // spacing.
  rowHeight_ = std::max(1.0, height);
  DiscardRowViews();
  Tile();
}

void TableView::ReloadData() {
  const int count = std::max(0, NumberOfRowsFromSource());
  IndexSet kept;
  for (int row : selection_) {
    if (row < count)
      kept.insert(row);
  }
  // With rows 2, 5 and 9 selected and a new count of 6, row 9 is dropped and the change is
  // announced. A selection that survives whole is not.
  const bool lost = kept.size() != selection_.size();
  RowsDidChange(std::move(kept), lost);
}

void TableView::RowsDidChange(IndexSet selection, bool notify) {
  // The views show the old data, and Tile would keep those still in range, so they go first. The
  // selection is then trimmed to the new count, and an anchor that is no longer selected moves to
  // the highest selected row, or to -1.
  DiscardRowViews();
  numberOfRows_ = std::max(0, NumberOfRowsFromSource());
  for (auto it = selection.begin(); it != selection.end();)
    it = (*it < 0 || *it >= numberOfRows_) ? selection.erase(it) : std::next(it);
  selection_ = std::move(selection);
  if (!IsRowSelected(anchorRow_))
    anchorRow_ = selection_.empty() ? -1 : *selection_.rbegin();
  Tile();
  SetNeedsDisplay(true);
  if (notify)
    SelectionDidChange();
}

void TableView::ReloadDataForRowIndexes(const IndexSet& rows, const IndexSet& columns) {
  for (int row : rows) {
    auto it = rows_.find(row);
    // A row without views needs no work: its cells are made from the current data when it comes
    // into sight.
    if (it == rows_.end())
      continue;
    RowViews& views = it->second;
    for (int column : columns) {
      if (column < 0 || column >= static_cast<int>(views.cells.size()))
        continue;
      if (std::shared_ptr<View>& cell = views.cells[column]) {
        cell->RemoveFromSuperview();
        // The old cell enters the reuse pool before MakeCellView runs, so MakeViewWithIdentifier
        // can hand the same view straight back.
        if (!cell->Identifier().empty())
          reuse_.emplace(cell->Identifier(), cell);
        cell = nullptr;
      }
      views.cells[column] = MakeCellView(*columns_[column], row);
    }
    LayoutRow(row, views);
  }
}

void TableView::BeginUpdates() {
  ++updateNesting_;
}

void TableView::EndUpdates() {
  // Updates nest, and Tile does nothing until the outermost one ends, so several changes share one
  // layout. A call without a matching BeginUpdates is ignored, which keeps the count from going
  // negative.
  if (updateNesting_ > 0 && --updateNesting_ == 0)
    Tile();
}

gfx::Rect TableView::RectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows_)
    return gfx::Rect();
  const double height = rowHeight_ + intercellSpacing_.height;
  return gfx::Rect(0, row * height, Frame().Width(), height);
}

gfx::Rect TableView::RectOfColumn(int column) const {
  if (column < 0 || column >= NumberOfColumns())
    return gfx::Rect();
  // With widths 100, 50 (hidden) and 80 and a spacing of 3, column 2 starts at 103 and is 83 wide.
  double x = 0;
  for (int i = 0; i < column; ++i) {
    if (!columns_[i]->IsHidden())
      x += columns_[i]->Width() + intercellSpacing_.width;
  }
  const TableColumn& c = *columns_[column];
  const double width = c.IsHidden() ? 0 : c.Width() + intercellSpacing_.width;
  return gfx::Rect(
      x, 0, width,
      std::max(Frame().Height(), numberOfRows_ * (rowHeight_ + intercellSpacing_.height)));
}

gfx::Rect TableView::FrameOfCellAtColumnRow(int column, int row) const {
  const gfx::Rect rowRect = RectOfRow(row);
  const gfx::Rect columnRect = RectOfColumn(column);
  if (rowRect.IsEmpty() || columnRect.IsEmpty())
    return gfx::Rect();
  // The cap keeps the cell's width from going negative. With a width of 100, an indent of 16 and a
  // spacing of 3, the cell starts 17.5 from the column's edge and is 84 wide.
  const double indent = std::min(CellIndentForRow(column, row), columns_[column]->Width());
  return gfx::Rect(columnRect.X() + intercellSpacing_.width / 2 + indent,
                   rowRect.Y() + intercellSpacing_.height / 2, columns_[column]->Width() - indent,
                   rowHeight_);
}

std::pair<int, int> TableView::RowsInRect(const gfx::Rect& rect) const {
  const double height = rowHeight_ + intercellSpacing_.height;
  if (rect.IsEmpty() || numberOfRows_ == 0)
    return {0, 0};
  // The pair is half-open. With 22 per row, a rectangle from y = 30 to 70 gives floor(1.36) = 1
  // and ceil(3.18) = 4, so rows 1 to 3. The clamps hold both ends to the rows that exist.
  const int first =
      std::clamp(static_cast<int>(std::floor(rect.MinY() / height)), 0, numberOfRows_);
  const int last =
      std::clamp(static_cast<int>(std::ceil(rect.MaxY() / height)), first, numberOfRows_);
  return {first, last};
}

// --- Views.

void TableView::Tile() {
  if (updateNesting_ > 0)
    return;
  // Height: the rows, at least the visible area; width: the columns, at least the visible area.
  double width = 0;
  for (const auto& column : columns_) {
    if (!column->IsHidden())
      width += column->Width() + intercellSpacing_.width;
  }
  gfx::Size size{width, numberOfRows_ * (rowHeight_ + intercellSpacing_.height)};
  // Filling the clip view lets a short table still receive clicks below its last row.
  if (Superview() && std::strcmp(Superview()->ClassName(), "ClipView") == 0) {
    size.width = std::max(size.width, Superview()->Frame().Width());
    size.height = std::max(size.height, Superview()->Frame().Height());
  }
  // The resize comes before VisibleRect is read, so the rows are chosen from the new geometry. An
  // unchanged size does not bother the scroll view.
  if (size != Frame().size) {
    SetFrameSize(size);
    if (ScrollView* scroll = EnclosingScrollView())
      scroll->Tile();
  }
  // The rows that show keep (or get) their views; the others give theirs back.
  const auto [first, last] = RowsInRect(VisibleRect());
  for (auto it = rows_.begin(); it != rows_.end();) {
    // This also gives back rows that ViewAtColumnRow or type-select made out of sight.
    if (it->first < first || it->first >= last || it->first >= numberOfRows_) {
      RecycleRow(it->second);
      it = rows_.erase(it);
    } else {
      LayoutRow(it->first, it->second);
      ++it;
    }
  }
  for (int row = first; row < last; ++row)
    MakeRow(row);
}

ScrollView* TableView::EnclosingScrollView() const {
  for (View* v = Superview(); v; v = v->Superview()) {
    if (ScrollView* scroll = v->AsScrollView())
      return scroll;
  }
  return nullptr;
}

void TableView::DiscardRowViews() {
  for (auto& [row, views] : rows_)
    RecycleRow(views);
  rows_.clear();
}

void TableView::RecycleRow(RowViews& views) {
  auto keep = [this](std::shared_ptr<View>& view) {
    if (!view)
      return;
    view->RemoveFromSuperview();
    // Without an identifier a view could not be asked for again, so it is let go instead of
    // pooled.
    if (!view->Identifier().empty())
      reuse_.emplace(view->Identifier(), view);
    view = nullptr;
  };
  for (std::shared_ptr<View>& cell : views.cells)
    keep(cell);
  // The entry has no row view after this, and LayoutRow dereferences it, so callers must erase the
  // entry.
  std::shared_ptr<View> rowView = std::move(views.rowView);
  keep(rowView);
}

TableView::RowViews* TableView::MakeRow(int row) {
  if (row < 0 || row >= numberOfRows_)
    return nullptr;
  auto found = rows_.find(row);
  if (found != rows_.end())
    return &found->second;
  RowViews& views = rows_[row];
  views.rowView = MakeRowView(row);
  // A row cannot do without a row view, so a plain one stands in for null. A null cell is allowed
  // and LayoutRow skips it.
  if (!views.rowView)
    views.rowView = std::make_shared<TableRowView>();
  views.cells.resize(columns_.size());
  for (size_t c = 0; c < columns_.size(); ++c) {
    // A cell view made for this row may have been handed out again by reuse meanwhile.
    views.cells[c] = MakeCellView(*columns_[c], row);
  }
  AddSubview(views.rowView);
  LayoutRow(row, views);
  DidAddRowView(*views.rowView, row);
  return &views;
}

void TableView::LayoutRow(int row, RowViews& views) {
  const gfx::Rect rowRect = RectOfRow(row);
  views.rowView->SetFrame(rowRect);
  views.rowView->SetSelected(IsRowSelected(row));
  for (size_t c = 0; c < views.cells.size() && c < columns_.size(); ++c) {
    const std::shared_ptr<View>& cell = views.cells[c];
    if (!cell)
      continue;
    const gfx::Rect frame = FrameOfCellAtColumnRow(static_cast<int>(c), row);
    // The frame is empty when the column is hidden or the indent uses up its width. A cell that
    // was hidden already gets no mark, so the branch below does not show it again.
    if (frame.IsEmpty() && !cell->IsHidden()) {
      cell->SetHidden(true);
      // The key is the address of kHiddenByTableKey, and any non-null pointer serves as the mark.
      cell->SetAssociatedPointer(&kHiddenByTableKey, cell.get());
    } else if (!frame.IsEmpty() && cell->AssociatedPointer(&kHiddenByTableKey)) {
      cell->SetHidden(false);
      cell->SetAssociatedPointer(&kHiddenByTableKey, nullptr);
    }
    if (cell->Superview() != views.rowView.get())
      views.rowView->AddSubview(cell);
    // Cell frames are computed in the table's coordinates and moved to the row's: with 22 per row,
    // row 2 begins at 44, so a cell at y = 45 goes to 1.
    cell->SetFrame(frame.IsEmpty() ? gfx::Rect() : frame.Offset(0, -rowRect.Y()));
    // A text that does not fit shows whole in a tooltip when its field allows it.
    TextField* field = CellTextField(*cell);
    if (field && field->AllowsExpansionToolTips()) {
      // Compared after SetFrame, so a new column width counts, and a text that fits again loses
      // its tooltip.
      const bool cut = field->IntrinsicContentSize().width > field->Frame().Width();
      field->SetToolTip(cut ? field->StringValue() : std::string());
    }
  }
  LayoutRowDecorations(*views.rowView, row);
}

View* TableView::ViewAtColumnRow(int column, int row, bool makeIfNecessary) {
  if (column < 0 || column >= NumberOfColumns() || row < 0 || row >= numberOfRows_)
    return nullptr;
  auto it = rows_.find(row);
  // A row made here out of sight lasts only until the next Tile gives it back, so callers should
  // not hold on to the returned pointer.
  RowViews* views = it != rows_.end() ? &it->second : (makeIfNecessary ? MakeRow(row) : nullptr);
  if (!views || column >= static_cast<int>(views->cells.size()))
    return nullptr;
  return views->cells[column].get();
}

TableRowView* TableView::RowViewAtRow(int row, bool makeIfNecessary) {
  if (row < 0 || row >= numberOfRows_)
    return nullptr;
  auto it = rows_.find(row);
  RowViews* views = it != rows_.end() ? &it->second : (makeIfNecessary ? MakeRow(row) : nullptr);
  return views ? views->rowView.get() : nullptr;
}

std::shared_ptr<View> TableView::MakeViewWithIdentifier(const std::string& identifier) {
  auto it = reuse_.find(identifier);
  if (it == reuse_.end())
    return nullptr;
  // The view leaves the pool as it passes to the caller, so it cannot serve two cells. A null
  // result means the caller has to make one.
  std::shared_ptr<View> view = std::move(it->second);
  reuse_.erase(it);
  return view;
}

int TableView::RowForView(const View* view) const {
  if (!view)
    return -1;
  for (const auto& [row, views] : rows_) {
    if (views.rowView && view->IsDescendantOf(views.rowView.get()))
      return row;
  }
  return -1;
}

// --- Selection.

int TableView::SelectedRow() const {
  if (selection_.empty())
    return -1;
  // The anchor is preferred because it is the end that moves: after extending from row 8 up to row
  // 2, row 2 is reported.
  return IsRowSelected(anchorRow_) ? anchorRow_ : *selection_.rbegin();
}

void TableView::ChangeSelection(IndexSet rows, bool /*byUser*/) {
  for (auto it = rows.begin(); it != rows.end();)
    it = (*it < 0 || *it >= numberOfRows_) ? rows.erase(it) : std::next(it);
  // IsRowSelected still sees the old selection here. With row 3 selected as the anchor and rows 3
  // and 7 asked for, 3 stays; otherwise the highest row asked for wins.
  if (!allowsMultipleSelection_ && rows.size() > 1) {
    const int keep =
        IsRowSelected(anchorRow_) && rows.count(anchorRow_) ? anchorRow_ : *rows.rbegin();
    rows = IndexSet{keep};
  }
  // A change that would empty a selection that must not be empty is refused as a whole, without a
  // notice.
  if (rows.empty() && !allowsEmptySelection_ && !selection_.empty())
    return;
  // Selecting what is selected already ends here, so SelectionDidChange is not called for it.
  if (rows == selection_)
    return;
  selection_ = std::move(rows);
  if (!IsRowSelected(anchorRow_))
    anchorRow_ = selection_.empty() ? -1 : *selection_.rbegin();
  // The row views are marked before the hook runs, so code reacting to it finds them up to date.
  UpdateRowSelectionMarks();
  SelectionDidChange();
}

void TableView::UpdateRowSelectionMarks() {
  for (auto& [row, views] : rows_)
    views.rowView->SetSelected(IsRowSelected(row));
  SetNeedsDisplay(true);
}

void TableView::SelectRowIndexes(const IndexSet& rows, bool extend) {
  IndexSet next = extend ? selection_ : IndexSet();
  next.insert(rows.begin(), rows.end());
  // Set before ChangeSelection, which keeps the anchor if it ends up selected. A row out of range
  // leaves it alone.
  if (!rows.empty() && *rows.rbegin() < numberOfRows_ && *rows.rbegin() >= 0)
    anchorRow_ = *rows.rbegin();
  if (!allowsMultipleSelection_ && !rows.empty())
    next = IndexSet{*rows.rbegin()};
  ChangeSelection(std::move(next), false);
}

void TableView::DeselectRow(int row) {
  IndexSet next = selection_;
  next.erase(row);
  ChangeSelection(std::move(next), false);
}

void TableView::DeselectAll() {
  ChangeSelection(IndexSet(), false);
}

void TableView::SelectAll() {
  if (!allowsMultipleSelection_)
    return;
  IndexSet all;
  for (int row = 0; row < numberOfRows_; ++row)
    all.insert(row);
  ChangeSelection(std::move(all), false);
}

void TableView::SelectByClick(int row, uint64_t modifiers) {
  extendFromRow_ = -1;  // a Shift+key after a click extends from the row it selected
  const bool shift = modifiers & kShiftModifier;
  const bool command = modifiers & kCommandModifier;
  // A plain click outside the rows asks for an empty selection; with Shift or Command it changes
  // nothing.
  if (row < 0) {
    if (!shift && !command)
      ChangeSelection(IndexSet(), true);
    return;
  }
  if (command) {
    // With single selection, Command starts from an empty set, so the click either replaces the
    // selected row or takes it out.
    IndexSet next = allowsMultipleSelection_ ? selection_ : IndexSet();
    if (IsRowSelected(row)) {
      next.erase(row);
    } else {
      next.insert(row);
      anchorRow_ = row;
    }
    ChangeSelection(std::move(next), true);
    return;
  }
  if (shift && allowsMultipleSelection_ && anchorRow_ >= 0) {
    // The range is added to what is selected, and the anchor stays, so the next Shift-click is
    // measured from the same row. With the anchor at 4, a click on 7 adds 4 to 7.
    IndexSet next = selection_;
    for (int r = std::min(anchorRow_, row); r <= std::max(anchorRow_, row); ++r)
      next.insert(r);
    ChangeSelection(std::move(next), true);
    return;
  }
  anchorRow_ = row;
  ChangeSelection(IndexSet{row}, true);
}

bool TableView::MoveSelectionForKey(uint16_t keyCode, bool extend) {
  const int from = SelectedRow();
  const int last = numberOfRows_ - 1;
  // Without a selection the keys that go down start at the first row, the others at the last.
  int row;
  switch (keyCode) {
    case kKeyUpArrow:
      row = from < 0 ? last : from - 1;
      break;
    case kKeyDownArrow:
      row = from < 0 ? 0 : from + 1;
      break;
    case kKeyPageUp:
      row = from < 0 ? last : from - RowsPerPage();
      break;
    case kKeyPageDown:
      row = from < 0 ? 0 : from + RowsPerPage();
      break;
    case kKeyHome:
      row = 0;
      break;
    case kKeyEnd:
      row = last;
      break;
    default:
      return false;
  }
  // The key counts as handled, and the return must precede the clamp, whose upper bound would be
  // -1, below its lower bound.
  if (numberOfRows_ == 0)
    return true;
  row = std::clamp(row, 0, last);
  if (extend && allowsMultipleSelection_ && from >= 0) {
    // The selection runs from the row where the extending began to the moved-to row, so a key
    // the other way gives rows back, as on the desktop's lists.
    if (!IsRowSelected(extendFromRow_))
      extendFromRow_ = from;
    // With row 5 selected, Shift+Down twice gives 5 to 7, and Shift+Up then gives 5 to 6. The
    // moved-to row becomes the anchor, so the next key continues from it.
    IndexSet next;
    for (int r = std::min(extendFromRow_, row); r <= std::max(extendFromRow_, row); ++r)
      next.insert(r);
    anchorRow_ = row;
    ChangeSelection(std::move(next), true);
  } else {
    anchorRow_ = row;
    extendFromRow_ = -1;
    ChangeSelection(IndexSet{row}, true);
  }
  ScrollRowToVisible(row);
  return true;
}

int TableView::RowsPerPage() const {
  // A page keeps one row of the last one in sight.
  const double height = rowHeight_ + intercellSpacing_.height;
  // With 10 whole rows in sight a page is 9. The minimum of 1 lets the key move even when hardly a
  // row fits.
  const int shown = static_cast<int>(std::floor(VisibleRect().Height() / height));
  return std::max(1, shown - 1);
}

std::string TableView::TypeSelectStringForRow(int row) {
  for (int c = 0; c < NumberOfColumns(); ++c) {
    if (columns_[c]->IsHidden())
      continue;
    // The text is read from the cell, so a row out of sight gets its views made for the search.
    // Only the first visible column is read; without a text field there the row matches nothing.
    View* cell = ViewAtColumnRow(c, row, true);
    TextField* field = cell ? CellTextField(*cell) : nullptr;
    return field ? field->StringValue() : std::string();
  }
  return std::string();
}

bool TableView::TypeSelect(const std::string& typed) {
  if (numberOfRows_ == 0)
    return false;
  const int64_t now = runloop::Main().NowMs();
  const bool fresh = typed_.empty() || now - lastTypedMs_ > kTypeSelectPauseMs;
  // A space only continues a search (it is no row's first letter).
  if (fresh && typed == " ")
    return false;
  typed_ = fresh ? Lowered(typed) : typed_ + Lowered(typed);
  lastTypedMs_ = now;
  // A new search starts after the selected row (so a letter typed again moves on); a longer
  // prefix may stay on it.
  const int selected = SelectedRow();
  // With row 3 selected, typing "b" searches from row 4, wraps round and tries 3 last. An "e" soon
  // after searches for "be" from the selected row itself.
  const int start = selected < 0 ? 0 : (typed_.size() == 1 ? selected + 1 : selected);
  for (int i = 0; i < numberOfRows_; ++i) {
    const int row = (start + i) % numberOfRows_;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (Lowered(TypeSelectStringForRow(row)).rfind(typed_, 0) == 0) {
      anchorRow_ = row;
      ChangeSelection(IndexSet{row}, true);
      ScrollRowToVisible(row);
      return true;
    }
  }
  // A search without a match still uses up the key, so KeyDown does not pass it on.
  return true;
}

// --- Scrolling.

void TableView::ScrollRowToVisible(int row) {
  const gfx::Rect rect = RectOfRow(row);
  const gfx::Rect visible = VisibleRect();
  if (rect.IsEmpty() || visible.IsEmpty())
    return;
  // The table scrolls just far enough. With 100 to 200 visible, a row from 220 to 242 moves the
  // top to 142; a row above is aligned with the top.
  if (rect.MinY() < visible.MinY())
    ScrollPoint(gfx::Point{visible.X(), rect.MinY()});
  else if (rect.MaxY() > visible.MaxY())
    ScrollPoint(gfx::Point{visible.X(), rect.MaxY() - visible.Height()});
}

void TableView::ScrollPoint(gfx::Point point) {
  View* clip = Superview();
  // The class name is checked first because static_cast does not check the type itself.
  if (!clip || std::strcmp(clip->ClassName(), "ClipView") != 0)
    return;
  static_cast<ClipView*>(clip)->ScrollToPoint(point);
  if (ScrollView* scroll = EnclosingScrollView())
    scroll->ReflectScrolledClipView();
  Tile();
}

// --- Sorting.

void TableView::SetSortDescriptors(SortDescriptors descriptors) {
  // Lists are equal when keys, directions and order agree. A handler that sets the current list
  // again therefore does not set off another SortDescriptorsDidChange.
  auto same = [](const SortDescriptors& a, const SortDescriptors& b) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].Key() != b[i].Key() || a[i].Ascending() != b[i].Ascending())
        return false;
    }
    return true;
  };
  if (same(descriptors, sortDescriptors_))
    return;
  SortDescriptors old = std::move(sortDescriptors_);
  // Stored before the hook runs, so the hook finds the new list in the table and receives the old
  // one as its argument.
  sortDescriptors_ = std::move(descriptors);
  if (header_)
    header_->SetNeedsDisplay(true);
  SortDescriptorsDidChange(old);
}

// --- Look.

void TableView::SetBackgroundColor(const gfx::Color& color) {
  backgroundColor_ = color;
  SetNeedsDisplay(true);
}

void TableView::DrawBackgroundInClipRect(gfx::Canvas& canvas, const gfx::Rect& clipRect) {
  canvas.SetFillColor(backgroundColor_);
  canvas.FillRect(clipRect);
}

void TableView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  canvas.Save();
  DrawBackgroundInClipRect(canvas, dirtyRect);
  canvas.Restore();
  // Rows that show without views yet get them before the subviews draw.
  if (updateNesting_ == 0) {
    const auto [first, last] = RowsInRect(dirtyRect.Intersection(VisibleRect()));
    for (int row = first; row < last; ++row)
      MakeRow(row);
  }
}

// --- Events.

View* TableView::HitTest(gfx::Point pointInSuperview) {
  View* hit = View::HitTest(pointInSuperview);
  // Walks up from the view that was hit. An enabled control, such as a button or an editable
  // field, keeps the click; labels, disabled controls and plain views leave it to the table, so
  // clicking them selects the row.
  for (View* v = hit; v && v != this; v = v->Superview()) {
    Control* control = v->AsControl();
    if (!control || !control->IsEnabled())
      continue;
    TextField* field = control->AsTextField();
    if (!field || field->IsEditable())
      return hit;
  }
  return hit ? this : nullptr;
}

void TableView::MouseDown(const Event& event) {
  const gfx::Point point = ConvertPointFromView(event.LocationInWindow(), nullptr);
  clickedRow_ = RowAtPoint(point);
  clickedColumn_ = ColumnAtPoint(point);
  dragPossible_ = false;
  selectOnRelease_ = false;
  mouseDownPoint_ = point;
  if (Window* window = GetWindow(); window && window->FirstResponder() != this)
    (void)window->MakeFirstResponder(this);
  // When the hook takes the press, the drag flags are already cleared, so the drag and release
  // that follow do nothing here.
  if (MouseDownAtRow(clickedRow_, clickedColumn_, point))
    return;
  const uint64_t modifiers = event.ModifierFlags();
  // A press on a selected row may begin a drag of the selection; the click then selects only
  // that row when the button comes up without a drag.
  if (clickedRow_ >= 0 && IsRowSelected(clickedRow_) &&
      !(modifiers & (kShiftModifier | kCommandModifier))) {
    // With rows 2 to 4 selected, a press on 3 leaves them all selected so they can be dragged
    // together. A release without a drag then selects 3 alone.
    dragPossible_ = CanDragRowsWithIndexes(selection_, point);
    if (dragPossible_) {
      anchorRow_ = clickedRow_;
      selectOnRelease_ = true;
      return;
    }
  }
  // Selecting first lets an unselected row be pressed and dragged in one movement. A Command-click
  // that took the row out leaves nothing to drag.
  SelectByClick(clickedRow_, modifiers);
  dragPossible_ =
      clickedRow_ >= 0 && IsRowSelected(clickedRow_) && CanDragRowsWithIndexes(selection_, point);
}

void TableView::MouseUp(const Event& /*event*/) {
  if (selectOnRelease_ && clickedRow_ >= 0)
    ChangeSelection(IndexSet{clickedRow_}, true);
  dragPossible_ = false;
  selectOnRelease_ = false;
}

void TableView::MouseDragged(const Event& event) {
  if (!dragPossible_)
    return;
  const gfx::Point point = ConvertPointFromView(event.LocationInWindow(), nullptr);
  // A movement of 2 across and 2 down is about 2.8, still a click; 3 across begins the drag.
  if (std::hypot(point.x - mouseDownPoint_.x, point.y - mouseDownPoint_.y) < kDragThreshold)
    return;
  // Cleared before the session starts, so later drag events do not begin another and a release
  // does not reduce the selection to one row.
  dragPossible_ = false;
  selectOnRelease_ = false;
  std::vector<DraggingItem> items;
  for (int row : selection_) {
    if (std::shared_ptr<PasteboardItem> writer = PasteboardWriterForRow(row))
      items.push_back(DraggingItem{std::move(writer), RectOfRow(row), nullptr});
  }
  // Set before the session begins, because DraggingSessionWillBeginAtPoint passes it on. It
  // includes rows whose writer was null, though they add no item.
  draggedRows_ = selection_;
  (void)BeginDraggingSession(std::move(items), event, this);
}

void TableView::RightMouseDown(const Event& event) {
  const gfx::Point point = ConvertPointFromView(event.LocationInWindow(), nullptr);
  // Recorded before the menu opens, so its commands can tell which row was clicked. The selection
  // is left as it is.
  clickedRow_ = RowAtPoint(point);
  clickedColumn_ = ColumnAtPoint(point);
  if (menu_) {
    (void)Menu::PopUpContextMenu(*menu_, event, this);
    return;
  }
  View::RightMouseDown(event);
}

void TableView::KeyDown(const Event& event) {
  const uint64_t modifiers = event.ModifierFlags();
  // Movement keys are tried first, then type-select; characters typed with Command or Control go
  // to the base class.
  if (MoveSelectionForKey(event.KeyCode(), (modifiers & kShiftModifier) != 0))
    return;
  const std::string& typed = event.Characters();
  const bool printable = !typed.empty() && static_cast<unsigned char>(typed[0]) >= 0x20 &&
                         typed[0] != 0x7f && static_cast<unsigned char>(typed[0]) != 0xef;
  if (allowsTypeSelect_ && printable && !(modifiers & (kCommandModifier | kControlModifier)) &&
      TypeSelect(typed))
    return;
  View::KeyDown(event);
}

// --- Window and scroll view.

void TableView::ViewDidMoveToWindow() {
  Tile();
}

void TableView::ViewDidMoveToSuperview() {
  // The observer of an earlier clip view goes first, so repeated calls leave one registration at
  // most.
  if (clipObserver_) {
    NotificationCenter::Default().RemoveObserver(clipObserver_);
    clipObserver_ = 0;
  }
  View* clip = Superview();
  if (!clip || std::strcmp(clip->ClassName(), "ClipView") != 0)
    return;
  ScrollView* scroll = EnclosingScrollView();
  if (scroll && scroll->ContentView() == clip)
    scroll->SetHeaderView(header_);
  // Scrolling shows other rows, and the header follows horizontally.
  clipObserver_ = NotificationCenter::Default().AddObserver(
      kViewBoundsDidChangeNotification, clip, [this](const Notification&) {
        if (header_)
          header_->SetBoundsOrigin(gfx::Point{Superview()->Bounds().X(), 0});
        Tile();
      });
  Tile();
}

void TableView::ResizeWithOldSuperviewSize(gfx::Size oldSuperviewSize) {
  View::ResizeWithOldSuperviewSize(oldSuperviewSize);
  FitColumns();
  // FitColumns returns early when there is nothing to share out, but a new visible height can
  // still bring rows into sight.
  Tile();
}

bool TableView::CanDragRowsWithIndexes(const IndexSet& rows, gfx::Point /*point*/) {
  return !rows.empty();
}

DragOperation TableView::SourceOperationMaskForDraggingContext(DraggingSession& /*session*/,
                                                               DraggingContext context) {
  // Other applications are offered a copy only, so a drag to them does not ask for the rows to be
  // moved.
  return context == DraggingContext::kWithinApplication ? kDragOperationCopy | kDragOperationMove
                                                        : kDragOperationCopy;
}

void TableView::DraggingSessionWillBeginAtPoint(DraggingSession& session, gfx::Point screenPoint) {
  DraggingSessionWillBeginForRows(session, screenPoint, draggedRows_);
}

}  // namespace appkit
