#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/listview/list_view_columns.h"

namespace gfx {
class Image;
}
class LCocoaListViewImpl;
class LCocoaListViewManager;
class LListViewSorter;
class LMacWindow;

// Operations on the list view of a window by the id of its scroll container; each works on the
// list's manager and does nothing (or answers the neutral value) when there is no such list or
// manager. Main thread only.

// The manager of the list; null without one.
LCocoaListViewManager* GetListManager(LMacWindow* window, int id);
// Makes the list's manager from the column table (ended by a null title), with the column widths
// of the settings section (null: none), adjusts the columns and hands the manager to the list,
// which keeps it.
void AttachListManager(LMacWindow* window,
                       int id,
                       const LVColDynamicGlobal* columns,
                       const char* settings = nullptr);
// adjustColumns with the table, after the list was laid out.
void ListAdjustColumns(LMacWindow* window, int id, const LVColDynamicGlobal* columns);
void ListSetSorter(LMacWindow* window, int id, LListViewSorter* sorter);
// Sorts the rows by the sorter's column (nothing for column -1).
void ListSortRows(LMacWindow* window, int id, LListViewSorter* sorter);
void ListSetDoubleClickCommand(LMacWindow* window, int id, uint32_t command);
void ListSetSelectionCommand(LMacWindow* window, int id, uint32_t command);
// Removes the click handler and lets the list drop its manager.
void ListReleaseManager(LMacWindow* window, int id);
void ListDeleteAllRows(LMacWindow* window, int id);
// Appends a row with the text, image index and data in column 0; its index, -1 without a list.
int ListAddRow(LMacWindow* window, int id, const char* text, int image, uint64_t data);
void ListSetItemText(LMacWindow* window, int id, int row, int column, const char* text);
// Column 0's data.
uint64_t ListGetItemData(LMacWindow* window, int id, int row);
// 0 for a list without rows, whatever it reports as selected.
int GetListSelectedCount(LMacWindow* window, int id);
int GetListFirstSelectedRow(LMacWindow* window, int id);
void ListShowColumn(LMacWindow* window, int id, int column, bool show);
// Fits the column at display position `stretchColumn` to what the first `columns` columns leave
// (all for 0 or less), at least `minWidth` pixels.
void ListResizeColumns(LMacWindow* window, int id, int columns, int stretchColumn, int minWidth);
// Moves the list's scroll container (no bezel margins) and keeps the selection.
void ListMoveAndReload(LMacWindow* window, int id, int x, int y, int width, int height);

// Walks the rows that were selected when it began.
class LOutlineIterator {
 public:
  void Begin(LCocoaListViewImpl* listView);
  bool IsValid() const { return listView_ && !items_.empty(); }
  // The current row; -1 before the first or after the last.
  int GetRow() const;
  void Next();

 private:
  LCocoaListViewImpl* listView_ = nullptr;
  int index_ = -1;
  std::vector<int> items_;
};

// The icons that list views show, by name (letter case ignored): one process-wide list.
// AddListIcon returns the icon's position, adding it (and sending the first 260 icons to the
// list again) when the name is new; -1 without an image.
int AddListIcon(LMacWindow* window,
                int id,
                std::shared_ptr<const gfx::Image> image,
                const char* name);
// Empties the registry (tests).
void ResetListIconsForTesting();
