#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/listview/list_view_columns.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/paint/gui_color.h"
#include "platform/appkit/sort_descriptor.h"

namespace appkit {
class Control;
class Menu;
class TableColumn;
class View;
}  // namespace appkit
template <typename C>
class LStringLongTemplate;
class LCocoaComboBoxImpl;
class LCocoaListViewHeader;
class LCocoaListViewImpl;
class LCocoaListViewRowModel;
class LCocoaOutlineViewItemModel;
class LCocoaPullDownListImpl;
class LListViewCellTarget;
class LListViewDragHandler;
class LListViewDropDownHandler;
class LListViewExtColumnHandler;
class LListViewLabelEditHandler;
class LListViewSorter;
class LMacWindow;

// A position in a list view's rows: the list and a row (-1 when unbound).
struct LVIterator {
  LCocoaListViewImpl* listView = nullptr;
  int row = -1;
};

// The identifier of the check-box column, which is not a data column.
inline constexpr char kListViewCheckboxColumnId[] = "LV_CHECKBOX_COLUMN";

// The data source and delegate of a list view (LCocoaListViewImpl) and the object through which
// the toolkit's list operations by control id change its columns, rows and cells. It keeps the
// outline view manager's row tree (every row a child of the root: the list is flat), reloads
// with the selection kept, commands and drags, and adds the multi-column model.
//
// Columns: a caller addresses columns by data column number, the index into arrColumnIDs (the
// identifiers "<title>_<i>" in creation order); the table's own position of a column (display
// column) is found by identifier when needed. The check-box column ("LV_CHECKBOX_COLUMN") is a
// table column but no data column. A data column number outside the data columns addresses
// nothing: operations on it do nothing or answer the empty value.
//
// Rows are numbered from 0 in display order; a row outside 0 .. rowCount() - 1 addresses nothing.
// Adding rows only queues one reload, so rowCount() and the row models change at once and the view
// shows them after the current event.
//
// Made with std::make_shared (the view keeps it). The view, window and every handler object are
// the caller's: it keeps them alive while they are set and clears them. Main thread only.
class LCocoaListViewManager : public LCocoaOutlineViewManager {
 public:
  // Longest text getItemText copies, with its terminating zero.
  static constexpr size_t kItemTextSize = 260;

  // Sets the manager up on the view from the column table (ended by a null title): becomes the
  // view's delegate, data source and target, installs its header, and makes one table column
  // per entry, with the stored width of "ColumnWidth<i + 1>" in the settings section when one is
  // given (null: none). The toolkit then calls adjustColumns with the same table.
  LCocoaListViewManager(LCocoaListViewImpl* listView,
                        const LVColDynamicGlobal* columns,
                        const char* settings,
                        LMacWindow* llibWindow);
  ~LCocoaListViewManager() override;

  LCocoaListViewImpl* listView() const { return listView_; }
  LCocoaListViewHeader* header() const { return lvHeader.get(); }
  int dataColumnCount() const { return static_cast<int>(arrColumnIDs.size()); }

  // --- Columns and widths (list_view_manager_columns.cpp).
  // Minimum widths of width x 8 - 12 points; the stretch columns share the width the others leave.
  void adjustColumns(const LVColDynamicGlobal* columns);
  // Fits the column at display position columnToStretch to what the first `count` columns (all
  // for 0 or less) leave of the visible width, at least minWidth pixels; only in a window.
  void resizeColumns(int count, int columnToStretch, int minWidth);
  // Moves data column order[i] to display position i for i below count; entries outside the data
  // columns are skipped. Only in a window.
  void rearrangeColumns(int count, const int* order);
  // Widths of the shown columns in display order as "ColumnWidth1", "ColumnWidth2" ... ("%.16f")
  // in the current user's settings section; a missing, empty, negative or not finite value reads
  // as the column's minimum width.
  void saveColumnWidths(const char* settings);
  void loadColumnWidths(const char* settings);
  // The width truncated; 0 without such a column.
  int getColumnWidth(int column) const;
  void setColumnWidth(int width, int column);
  void showHideColumn(int column, bool hide);
  bool isColumnHidden(int column) const;
  void setColumnHeaderTitle(const char* title, int column);
  // YES puts the manager's header back (with its commands); NO removes the view's header.
  void showHeader(bool show);
  // The header's frame; zero without a view or header.
  gfx::Rect getHeaderItemRect() const;
  // The data column of a view inside a cell; -1 for none (and for the check-box column).
  int dataColumnForView(const appkit::View* view) const;
  // YES adds the check-box column at display position 0 (once); NO only clears the flag.
  void setHasCheckboxColumn(bool has);
  bool hasCheckboxColumn() const { return _hasCheckboxColumn; }
  // The table column of a data column, and its display position (-1); null or -1 for none.
  appkit::TableColumn* tableColumnOfDataColumn(int column) const;
  int displayColumnOfDataColumn(int column) const;

  // --- Rows and cells (list_view_manager_rows.cpp).
  // A new row with room for the data columns.
  std::shared_ptr<LCocoaListViewRowModel> createRow() const;
  // The row model of the row; null for none.
  LCocoaListViewRowModel* rowAtIndex(int row) const;
  // The add forms append a row and return its index. The texts fill columns 0, 1 ... as far as
  // both textCount and the data columns go; the parent, child-row and expansion arguments are
  // accepted for the tree view's sake and ignored; the image index (into images()) is set on
  // column 0 when it is in range; the alternate image is not used.
  int addRow(const char* text,
             const char* parent,
             bool canHaveChildRows,
             bool expanded,
             int image = -1,
             int alternateImage = -1);
  int addRow(const char* const* texts,
             int textCount,
             const char* parent,
             bool canHaveChildRows,
             bool expanded,
             int image = -1,
             int alternateImage = -1);
  // These also give every cell that receives a text the data.
  int addRowToParentWithText(const char* text,
                             const char* parent,
                             bool canHaveChildRows,
                             bool expanded,
                             int image,
                             int alternateImage,
                             uint64_t data);
  int addRowToParentWithText(const char* const* texts,
                             int textCount,
                             const char* parent,
                             bool canHaveChildRows,
                             bool expanded,
                             int image,
                             int alternateImage,
                             uint64_t data);
  int addRowToParentWithIndex(const char* text,
                              int parent,
                              bool canHaveChildRows,
                              bool expanded,
                              int image,
                              int alternateImage,
                              uint64_t data);
  int addRowToParentWithIndex(const char* const* texts,
                              int textCount,
                              int parent,
                              bool canHaveChildRows,
                              bool expanded,
                              int image,
                              int alternateImage,
                              uint64_t data);
  // Inserts a row (text and data in column 0) at the index, or appends at or past the end; the
  // selected rows stay selected. Returns the row's index.
  int insertRow(const char* text,
                int index,
                bool canHaveChildRows,
                bool expanded,
                int image,
                int alternateImage,
                uint64_t data);
  // Sets the image of the row's cell from the image list when the index is in it.
  void setImageForRow(LCocoaListViewRowModel* row,
                      const std::string& columnId,
                      int image,
                      bool alternateImage);

  // Sets the cell's text, gives it the data of column 0, updates the text being typed in that
  // cell and redraws only that cell.
  void setItemText(const char* text, int row, int column);
  // The text being typed in the cell while it is edited, else its stored text, cut to at most
  // 259 bytes at a character boundary; "" for none. Returns the buffer.
  char* getItemText(char (&buffer)[kItemTextSize], int row, int column);
  // The same without a length limit (nothing without a string).
  void getItemLongText(LStringLongTemplate<char>* out, int row, int column);
  // Whether the cell at the row and display column is being edited now (its field or the field
  // editor has the window's focus), with the live text; "" and false otherwise.
  bool getItemEditString(std::string* out, int row, int displayColumn) const;
  // Replaces the live text of the cell being edited (nothing when it is not).
  void setItemEditString(const char* text, int row, int displayColumn);
  void setItemData(uint64_t data, int row, int column);
  // 0 when absent.
  uint64_t getItemData(int row, int column) const;
  // Sets the cell's image from the image list (when the index is in it) and redraws the cell.
  void setItemImage(int image, int row, int column, bool alternateImage);
  // The index of the cell's image in the image list; -1 without one.
  int getItemImage(int row, int column, bool alternateImage) const;

  // --- Finding (list_view_manager_rows.cpp): the first matching row at or after the start.
  // Exact text; a start of -1 searches from 0, below -1 finds nothing.
  int findRowWithText(const char* text, int column, int startRow) const;
  // Any of the columns (ended by a negative number) equal to the text, or beginning with it
  // with partialMatch; case ignored with ignoreCase. A negative start finds nothing.
  int findRowWithText(const char* text,
                      const int* columns,
                      int startRow,
                      bool partialMatch,
                      bool ignoreCase) const;
  int findRowWithTextPartialMatch(const char* text,
                                  int column,
                                  int startRow,
                                  bool ignoreCase) const;
  int findRowWithData(uint64_t data, int column, int startRow) const;
  // Deletes the first row whose column-0 text is the text.
  void deleteRowWithText(const char* text);

  // --- Row colours and check boxes (list_view_manager_rows.cpp). Rows are display rows; one
  // without a row model is left alone.
  void setBackgroundColor(int row, const LGuiColor& color);
  void setTextColor(int row, const LGuiColor& color);
  void resetBackgroundColor(int row);
  void resetTextColor(int row);
  bool isBackgroundColorSet(int row) const;
  bool isTextColorSet(int row) const;
  // The colour a list shows for an LGuiColor: the high bytes / 255, alpha 1.
  static gfx::Color colorOf(const LGuiColor& color);
  // Sets the state of the row's check button (the row model's state is the caller's to set).
  void changeCheckState(int row, bool check);
  // The row's check button is on; NO without the check-box column or a button.
  bool isRowChecked(int row);
  // Stores whether the row shows its check box and hides or shows its button at once.
  void showCheck(int row, bool show);
  // The check button stored its state in the row: the check command goes to the window.
  void handleCheckboxClick();

  // --- Selection (list_view_manager_selection.cpp).
  void SelectionDidChange(appkit::OutlineView& view) override;
  // The nodes of the selected rows in row order; empty when nothing is selected.
  NodeArray createSelectedRowsArray() const;
  // After a walk over the array: the selection-change command when the selection changed
  // while notifications were ignored and differs from the array.
  void endSelectedRowsIteration(const NodeArray& selectedRows);
  // Deletes the iterator's row-th node of the array (of the root's children without one),
  // keeping the other selected rows selected.
  void deleteRowUsingIterator(const LVIterator& iterator, const NodeArray* selectedRows);

  // --- The callback objects (none owned).
  LListViewLabelEditHandler* editHandler() const { return pEditHandler; }
  void setEditHandler(LListViewLabelEditHandler* handler) { pEditHandler = handler; }
  LListViewSorter* lvSorter() const { return pSorter; }
  LListViewDragHandler* lvDragHandler() const { return pDragHandler; }
  void setLvDragHandler(LListViewDragHandler* handler) { pDragHandler = handler; }
  LListViewDropDownHandler* dropDownColumnsHandler() const { return pDropDownHandler; }
  void setDropDownColumnsHandler(LListViewDropDownHandler* handler) { pDropDownHandler = handler; }
  LListViewExtColumnHandler* extendedColumnsHandler() const { return pExtColumnsHandler; }
  void setExtendedColumnsHandler(LListViewExtColumnHandler* handler) {
    pExtColumnsHandler = handler;
  }
  LCocoaPullDownListImpl* openedPDL() const { return _openedPDL; }
  LCocoaComboBoxImpl* openedComboBox() const { return _openedComboBox; }

  // --- Sorting, cell kinds, editing and dragging: defined in files of their own
  // (list_view_manager_sorting.cpp, ..._cells.cpp, ..._drag.cpp). Their further operations and
  // overrides of the outline manager's view, editing and drag calls are declared here.
  // A descriptor of the column by its identifier with the list's comparator.
  appkit::SortDescriptor sortDescriptorForColumn(const std::string& columnId, bool ascending);
  // Stores the sorter (null too) and makes the header sortable.
  void setLvSorter(LListViewSorter* sorter);
  void sortRowsUsingColumn(int column);
  void sortRowsUsingColumn(int column, bool ascending);
  int getSortColumn() const;
  bool isSortAscending() const;
  void setExtColumns(const LVExtCol* columns);
  void setDropDownColumns(const LVDropDownCol* columns);
  // The kind attached to the column (LListCellKind, list_view_callbacks.h); 0 for none.
  int cellKindOfColumn(const std::string& columnId) const;
  // The cell views of the kinds, the check-box column's buttons and the base's text cells.
  std::shared_ptr<appkit::View> ViewForTableColumn(appkit::OutlineView& view,
                                                   appkit::TableColumn* column,
                                                   appkit::TreeNode* item) override;
  // A pull-down cell's menu opens (refilled by the drop-down handler) and closes; a choice in it.
  void menuWillOpen(appkit::Menu& menu);
  void menuDidClose(appkit::Menu& menu);
  void handlePDLItemSelection(LCocoaPullDownListImpl* list);
  // A combo box cell's list opens (refilled by the extended-column handler) and closes.
  void comboBoxWillPopUp(LCocoaComboBoxImpl* box);
  void comboBoxWillDismiss(LCocoaComboBoxImpl* box);
  // Cell text editing and button clicks, reported to the edit and extended-column handlers.
  void handleBeginEditing(LCocoaOutlineViewTextField* field) override;
  void handleEndEditing(LCocoaOutlineViewTextField* field) override;
  void handleEditChanging(LCocoaOutlineViewTextField* field) override;
  void textFieldReceivedFocus(LCocoaOutlineViewTextField* field) override;
  void handleCellClick(appkit::View* button);
  // Acts on the cell as a click (button cells) or the start of an edit (editable text cells).
  void showExtControlForRow(int row, int column, bool click);
  // With a drag handler, row drags are reported to it; without one the base handles them.
  std::shared_ptr<appkit::PasteboardItem> PasteboardWriterForItem(appkit::OutlineView& view,
                                                                  appkit::TreeNode* item) override;
  void DraggingSessionWillBegin(appkit::OutlineView& view,
                                appkit::DraggingSession& session,
                                gfx::Point screenPoint,
                                const std::vector<appkit::TreeNode*>& items) override;
  void DraggingSessionMoved(appkit::OutlineView& view,
                            appkit::DraggingSession& session,
                            gfx::Point screenPoint) override;
  void DraggingSessionEnded(appkit::OutlineView& view,
                            appkit::DraggingSession& session,
                            gfx::Point screenPoint,
                            appkit::DragOperation operation) override;

 private:
  int compareCells(const appkit::KeyValue& a, const appkit::KeyValue& b);
  LListViewCellTarget& cellTarget();
  static appkit::Control* AsCellControl(appkit::View* view);
  std::shared_ptr<appkit::View> pullDownCell(const std::string& columnId,
                                             const LCocoaOutlineViewItemModel* cell);
  std::shared_ptr<appkit::View> comboBoxCell(const std::string& columnId, const std::string& text);
  std::shared_ptr<appkit::View> buttonCell(const std::string& columnId,
                                           const LCocoaOutlineViewItemModel* cell);
  std::shared_ptr<appkit::View> checkBoxCell(LCocoaOutlineViewRowModel* row);
  // The row and data column of a view in a cell; false unless both are >= 0.
  bool cellOf(const appkit::View* view, int* row, int* column) const;
  std::map<std::string, int> columnKinds_;  // by column identifier
  // What the comparators of the columns' sort descriptors reach the manager by; they hold it
  // weakly, so a descriptor that outlives the manager compares naturally.
  std::shared_ptr<LCocoaListViewManager*> comparisonTarget_;
  std::shared_ptr<LListViewCellTarget> cellTarget_;

 protected:
  LCocoaListViewImpl* listView_;
  std::shared_ptr<LCocoaListViewHeader> lvHeader;
  LListViewLabelEditHandler* pEditHandler = nullptr;
  LListViewSorter* pSorter = nullptr;
  LListViewDragHandler* pDragHandler = nullptr;
  LListViewDropDownHandler* pDropDownHandler = nullptr;
  LListViewExtColumnHandler* pExtColumnsHandler = nullptr;
  bool _hasCheckboxColumn = false;
  LCocoaPullDownListImpl* _openedPDL = nullptr;
  LCocoaComboBoxImpl* _openedComboBox = nullptr;

 private:
  // The shown table columns in display order, as the widths are numbered.
  std::vector<appkit::TableColumn*> shownColumnsForWidths() const;
  // The cell view of the row and display column when it exists (none is made).
  appkit::View* existingCellView(int row, int displayColumn) const;
  // The first row at or after the start whose node satisfies the predicate; -1 when none.
  int findRow(int startRow, const std::function<bool(LCocoaListViewRowModel&)>& match) const;
  int appendRow(const char* const* texts, int textCount, int image, bool withData, uint64_t data);
};
