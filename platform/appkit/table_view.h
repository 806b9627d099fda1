#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/dragging.h"
#include "platform/appkit/sort_descriptor.h"
#include "platform/appkit/view.h"
#include "platform/graphics/color.h"

namespace appkit {

class DraggingSession;
class Menu;
class PasteboardItem;
class ScrollView;
class TableColumn;
class TableHeaderView;
class TableRowView;

// A set of row (or column) numbers in ascending order.
using IndexSet = std::set<int>;

// How the columns share a change of the table's width: not at all, evenly among the columns that
// autoresize, or all to the first column.
enum class TableColumnAutoresizingStyle : int {
  kNoColumnAutoresizing = 0,
  kUniform = 1,
  kFirstColumnOnly = 5,
};

// Animation options of row removal and insertion, as the platform numbers them. Rows change at
// once here; the options are accepted for the callers' sake.
constexpr uint64_t kTableViewAnimationEffectNone = 0x0;
constexpr uint64_t kTableViewAnimationEffectFade = 0x1;
constexpr uint64_t kTableViewAnimationEffectGap = 0x2;
constexpr uint64_t kTableViewAnimationSlideUp = 0x10;
constexpr uint64_t kTableViewAnimationSlideDown = 0x20;

// The table engine of list and tree views: rows of equal height under columns, each cell a view
// that the client makes (view-based cells), each row a row view holding its cells. Cells and row
// views of the rows that show are kept and given back for reuse by identifier once their rows
// scroll away or the data reloads. The selection is a set of rows (empty and multiple selections
// allowed or not); clicks (Shift extends a range, Command toggles a row), the arrows, Page Up,
// Page Down, Home and End, and type-select (typed letters select the next row whose text begins
// with them) change it. A header view draws the columns' header cells; a click on a header with a
// sort prototype makes its descriptor the first, turning it round when it already was. Rows dragged
// from the selection begin a drag session of the rows' pasteboard writers, and the table is a
// dragging destination. A right click shows the table's menu. Usually the document view of a scroll
// view, whose top the header view takes. Flipped. Rows come from the subclass (OutlineView); main
// thread only.
class TableView : public View, public DraggingSource, public DraggingDestination {
 public:
  explicit TableView(const gfx::Rect& frame = gfx::Rect());
  ~TableView() override;
  const char* ClassName() const override { return "TableView"; }

  // --- Columns.
  const std::vector<std::shared_ptr<TableColumn>>& TableColumns() const { return columns_; }
  int NumberOfColumns() const { return static_cast<int>(columns_.size()); }
  void AddTableColumn(std::shared_ptr<TableColumn> column);
  void RemoveTableColumn(TableColumn* column);
  // Moves a column to another place; bad indexes do nothing.
  void MoveColumn(int from, int to);
  // The index of the column with the identifier; -1 when none.
  int ColumnWithIdentifier(const std::string& identifier) const;
  TableColumn* TableColumnWithIdentifier(const std::string& identifier) const;
  // The column of a cell view (or a view inside one); -1 for a view that is no cell of the table.
  int ColumnForView(const View* view) const;
  // The column and row under a point of the table's coordinates; -1 when none.
  int ColumnAtPoint(gfx::Point point) const;
  int RowAtPoint(gfx::Point point) const;
  TableColumnAutoresizingStyle ColumnAutoresizingStyle() const { return autoresizingStyle_; }
  void SetColumnAutoresizingStyle(TableColumnAutoresizingStyle style);
  // Fits the columns to the table's width by the autoresizing style.
  void SizeToFit();
  // Space between columns (width) and between rows (height).
  gfx::Size IntercellSpacing() const { return intercellSpacing_; }
  void SetIntercellSpacing(gfx::Size spacing);

  // --- Header. Null removes the header.
  TableHeaderView* HeaderView() const { return header_.get(); }
  void SetHeaderView(std::shared_ptr<TableHeaderView> header);
  // Called by the header view for a click on a column's header.
  virtual void HeaderClicked(int column);

  // --- Rows. The height of a row's rectangle is the row height plus the vertical spacing.
  double RowHeight() const { return rowHeight_; }
  void SetRowHeight(double height);
  int NumberOfRows() const { return numberOfRows_; }
  // Asks the rows again and rebuilds every row that shows; the selection is kept where its rows
  // still exist.
  virtual void ReloadData();
  // Rebuilds the cells at those rows and columns.
  void ReloadDataForRowIndexes(const IndexSet& rows, const IndexSet& columns);
  // Groups changes; the outermost end lays the rows out again.
  virtual void BeginUpdates();
  virtual void EndUpdates();
  gfx::Rect RectOfRow(int row) const;
  gfx::Rect RectOfColumn(int column) const;
  gfx::Rect FrameOfCellAtColumnRow(int column, int row) const;
  // The first and one-past-last rows within a rectangle of the table's coordinates.
  std::pair<int, int> RowsInRect(const gfx::Rect& rect) const;

  // --- Views. With `makeIfNecessary` a row that does not show gets its views made; rows or
  // columns outside the table give null.
  View* ViewAtColumnRow(int column, int row, bool makeIfNecessary);
  TableRowView* RowViewAtRow(int row, bool makeIfNecessary);
  // A view of the identifier given back for reuse, or null; the client makes one when null.
  std::shared_ptr<View> MakeViewWithIdentifier(const std::string& identifier);
  // The row of a row view, cell view or a view inside one; -1 otherwise.
  int RowForView(const View* view) const;

  // --- Selection.
  const IndexSet& SelectedRowIndexes() const { return selection_; }
  // The last row selected (the anchor of Shift clicks); -1 when none.
  int SelectedRow() const;
  int NumberOfSelectedRows() const { return static_cast<int>(selection_.size()); }
  bool IsRowSelected(int row) const { return selection_.count(row) != 0; }
  // Selects the rows (those outside the table are left out), added to the selection when
  // `extend`. Programmatic changes are told as user ones are (SelectionDidChange).
  void SelectRowIndexes(const IndexSet& rows, bool extend);
  void DeselectRow(int row);
  void DeselectAll();
  void SelectAll();
  bool AllowsEmptySelection() const { return allowsEmptySelection_; }
  void SetAllowsEmptySelection(bool allows) { allowsEmptySelection_ = allows; }
  bool AllowsMultipleSelection() const { return allowsMultipleSelection_; }
  void SetAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  bool AllowsTypeSelect() const { return allowsTypeSelect_; }
  void SetAllowsTypeSelect(bool allows) { allowsTypeSelect_ = allows; }
  // The row and column of the last click; -1 when outside the rows.
  int ClickedRow() const { return clickedRow_; }
  int ClickedColumn() const { return clickedColumn_; }

  // Up and Down move the selection one row, Page Up and Page Down a page of the rows that show,
  // Home and End to the first and last row, and the row is scrolled into sight; with `extend`
  // (Shift held) the rows passed over join the selection. False for any other key.
  bool MoveSelectionForKey(uint16_t keyCode, bool extend);

  // --- Scrolling (through the enclosing clip view).
  void ScrollRowToVisible(int row);
  // Scrolls so that the point of the table's coordinates is at the visible rectangle's origin.
  void ScrollPoint(gfx::Point point);

  // --- Sorting. Setting them tells the subclass (SortDescriptorsDidChange) when they differ.
  const SortDescriptors& GetSortDescriptors() const { return sortDescriptors_; }
  void SetSortDescriptors(SortDescriptors descriptors);

  // --- Look.
  const gfx::Color& BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const gfx::Color& color);
  // Fills the part of the table that rows do not cover; override to draw otherwise.
  virtual void DrawBackgroundInClipRect(gfx::Canvas& canvas, const gfx::Rect& clipRect);
  // The menu a right click shows; null: none.
  const std::shared_ptr<Menu>& GetMenu() const { return menu_; }
  void SetMenu(std::shared_ptr<Menu> menu) { menu_ = std::move(menu); }

  // --- Dragging rows out: a drag from a row of the selection, when CanDragRowsWithIndexes
  // allows it, begins a session of the rows' pasteboard writers.
  virtual bool CanDragRowsWithIndexes(const IndexSet& rows, gfx::Point point);

  // --- View.
  bool IsFlipped() const override { return true; }
  bool IsOpaque() const override { return true; }
  bool AcceptsFirstResponder() override { return true; }
  // The controls in the cells are reached through the table, not by Tab.
  bool HasKeyViewsInside() const override { return false; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  // Clicks on a row go to the table, except those on enabled controls in the cells (editable
  // text fields, buttons), which take them themselves.
  View* HitTest(gfx::Point pointInSuperview) override;
  void MouseDown(const Event& event) override;
  void MouseUp(const Event& event) override;
  void MouseDragged(const Event& event) override;
  void RightMouseDown(const Event& event) override;
  void KeyDown(const Event& event) override;
  void ViewDidMoveToWindow() override;
  void ViewDidMoveToSuperview() override;
  void ResizeWithOldSuperviewSize(gfx::Size oldSuperviewSize) override;
  DraggingDestination* AsDraggingDestination() override { return this; }

  // --- DraggingSource: copy and move within the application, copy outside it.
  DragOperation SourceOperationMaskForDraggingContext(DraggingSession& session,
                                                      DraggingContext context) override;
  void DraggingSessionWillBeginAtPoint(DraggingSession& session, gfx::Point screenPoint) override;

 protected:
  // --- What the subclass answers about its rows.
  virtual int NumberOfRowsFromSource() { return 0; }
  // The cell view of a row in a column; null leaves the cell empty.
  virtual std::shared_ptr<View> MakeCellView(TableColumn& /*column*/, int /*row*/) {
    return nullptr;
  }
  // The row view of a row; null makes a plain TableRowView.
  virtual std::shared_ptr<TableRowView> MakeRowView(int /*row*/) { return nullptr; }
  virtual void DidAddRowView(TableRowView& /*rowView*/, int /*row*/) {}
  virtual void SelectionDidChange() {}
  virtual void SortDescriptorsDidChange(const SortDescriptors& /*oldDescriptors*/) {}
  // The text type-select matches: by default the string value of the text field of the row's
  // cell in the first column (a text field cell, or a TableCellView's text field).
  virtual std::string TypeSelectStringForRow(int row);
  // The pasteboard writer of a dragged row; null leaves the row out of the drag.
  virtual std::shared_ptr<PasteboardItem> PasteboardWriterForRow(int /*row*/) { return nullptr; }
  virtual void DraggingSessionWillBeginForRows(DraggingSession& /*session*/,
                                               gfx::Point /*screenPoint*/,
                                               const IndexSet& /*rows*/) {}
  // The x where a column's cells start within its rectangle (the outline column's indentation).
  virtual double CellIndentForRow(int /*column*/, int /*row*/) const { return 0; }
  // A press at a point of the table, before the selection changes; true when the subclass took
  // it (a disclosure triangle).
  virtual bool MouseDownAtRow(int /*row*/, int /*column*/, gfx::Point /*point*/) { return false; }
  // Adds or updates extra views of a row in its row view (disclosure triangles).
  virtual void LayoutRowDecorations(TableRowView& /*rowView*/, int /*row*/) {}
  // The rows changed (count and order): every row's views are made again and the selection
  // becomes `selection`; the subclass is told of it when `notify`.
  void RowsDidChange(IndexSet selection, bool notify);
  // Lays the rows out again: the table's height, the rows that show and their views.
  void Tile();
  // Forgets every made row view and cell view (they go back to the reuse queue).
  void DiscardRowViews();

 private:
  friend class TableColumn;
  // A column's width, visibility, title or prototype changed.
  void ColumnsChanged();

  struct RowViews {
    std::shared_ptr<TableRowView> rowView;
    std::vector<std::shared_ptr<View>> cells;  // by column index
  };
  RowViews* MakeRow(int row);
  void RecycleRow(RowViews& views);
  void LayoutRow(int row, RowViews& views);
  void UpdateRowSelectionMarks();
  void ChangeSelection(IndexSet rows, bool byUser);
  void SelectByClick(int row, uint64_t modifiers);
  // The rows Page Up and Page Down move: those that show, less one, at least one.
  int RowsPerPage() const;
  bool TypeSelect(const std::string& typed);
  void FitColumns();
  ScrollView* EnclosingScrollView() const;

  std::vector<std::shared_ptr<TableColumn>> columns_;
  std::shared_ptr<TableHeaderView> header_;
  TableColumnAutoresizingStyle autoresizingStyle_ = TableColumnAutoresizingStyle::kUniform;
  gfx::Size intercellSpacing_{3, 2};
  double rowHeight_ = 17;
  int numberOfRows_ = 0;
  int updateNesting_ = 0;
  std::map<int, RowViews> rows_;
  std::multimap<std::string, std::shared_ptr<View>> reuse_;
  IndexSet selection_;
  int anchorRow_ = -1;
  int extendFromRow_ = -1;  // where a Shift+key extension of the selection began; -1 none
  bool allowsEmptySelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsTypeSelect_ = true;
  std::string typed_;
  int64_t lastTypedMs_ = 0;
  int clickedRow_ = -1;
  int clickedColumn_ = -1;
  bool dragPossible_ = false;
  bool selectOnRelease_ = false;  // a press on a selected row: it alone unless a drag follows
  gfx::Point mouseDownPoint_;
  IndexSet draggedRows_;
  SortDescriptors sortDescriptors_;
  gfx::Color backgroundColor_;
  std::shared_ptr<Menu> menu_;
  uint64_t clipObserver_ = 0;
};

}  // namespace appkit
