#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
class LListViewSorter;
class LMacWindow;
struct LListFlags;

// List view operations by the id of the list's scroll container, on the list view and its
// manager; each does nothing (or answers the stated default) without such a list or manager.
// Main thread only.

// An extended column: its column and kind (kinds 1 and 2 are drop-down columns); a list of them
// ends with a negative column.
struct LListExtColumn {
  int column;
  int kind;
};
// A drop-down column; a list of them ends with column -1.
struct LListDropDownColumn {
  int column;
  bool flag;
};

// Attaches a manager with the columns, then the extended columns with their handler, and installs
// the drop-down columns derived from them (every extended column of kind 1 or 2, flag false) when
// there are any. `settings` names where the list's column widths live.
void CreateListWithColumns(LMacWindow* window,
                           int id,
                           const std::vector<std::string>& columns,
                           const char* settings,
                           void* handler,
                           const LListExtColumn* extColumns);
// The handler remembers nothing here: the manager gets it and the columns (ending with -1).
void SetListDropDownColumns(void* handler,
                            LMacWindow* window,
                            int id,
                            const LListDropDownColumn* columns);
// Destroys the click handler, saves the column widths under `settings` and detaches the manager.
void ListDestroyManager(LMacWindow* window, int id, const char* settings);
void ListSetCheckboxColumn(LMacWindow* window, int id);
void ListSetItemImage(LMacWindow* window,
                      int id,
                      int row,
                      int column,
                      std::shared_ptr<const gfx::Image> image);
// Column 0.
void ListSetItemImage(LMacWindow* window, int id, int row, std::shared_ptr<const gfx::Image> image);
// "" without a list.
void ListGetLongText(LMacWindow* window, int id, int row, int column, std::string* out);
void ListSelectAll(LMacWindow* window, int id);
// Adds the row to the selection, or deselects it.
void ListSelectRow(LMacWindow* window, int id, int row, bool select);
// Only that row selected; -1 deselects all.
void ListSelectOnly(LMacWindow* window, int id, int row);
void ListDeleteRow(LMacWindow* window, int id, int row);
void ListSetRowChecked(LMacWindow* window, int id, int row, bool checked);
// False for a list without rows (the manager is not asked).
bool ListIsRowChecked(LMacWindow* window, int id, int row);
void ListScrollToRow(LMacWindow* window, int id, int row);
// The column of the first selected row; nothing without a selection.
void ListEditSelectedRow(LMacWindow* window, int id, int column);
void ListEditItem(LMacWindow* window, int id, int row, int column);
// The resource image named by the decimal id; ids below 1 remove the image.
void ListSetBackgroundImage(LMacWindow* window, int id, int resourceId);
bool ListIsColumnHidden(LMacWindow* window, int id, int column);
void ListSetColumnTitle(LMacWindow* window, int id, int column, const char* title);
void ListBeginUpdates(LMacWindow* window, int id);
// Ends the updates and redraws the list, its scroll view and scrollers.
void ListEndUpdates(LMacWindow* window, int id);
// The header sends the command under the secondary-click key.
void ListSetHeaderCommand(LMacWindow* window, int id, uint32_t command);
// Walks the rows that were selected when it began.
struct LSelectedRowsIterator {
  LMacWindow* window = nullptr;
  int id = 0;
  int row = 0;  // index into `rows`
  std::vector<int> rows;
};
void ListBeginSelectedRows(LSelectedRowsIterator* iterator, LMacWindow* window, int id);
void ListEndSelectedRows(LSelectedRowsIterator* iterator);
// The sorter remembers the manager; rows are sorted when its column is not -1.
void ListAttachSorter(LListViewSorter* sorter, LMacWindow* window, int id);
// 16-bit channels; only the high bytes count.
struct LColour16 {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};
void ListSetCellColour(LMacWindow* window, int id, int row, const LColour16& colour);
void ListResetCellColour(LMacWindow* window, int id, int row);
// Editable also makes the list editable.
void ListSetColumnEditable(LMacWindow* window, int id, int column, bool editable);
void ListSetBackgroundColour(LMacWindow* window, int id, const LColour16& colour);

void ListSetImages(LMacWindow* window, int id, const void* imageList);
void ListSetEmptyText(LMacWindow* window, int id, const char* text);
void ListSetEditHandler(LMacWindow* window, int id, void* handler);
// The first selected row while the list has rows and a selection; 0xFFFFFFFF otherwise.
uint32_t ListGetFirstSelected(LMacWindow* window, int id);
int ListGetRowCount(LMacWindow* window, int id);
bool ListIsRowSelected(LMacWindow* window, int id, int row);
// Column 0 of the row; "" otherwise.
void ListGetItemText(LMacWindow* window, int id, int row, std::string* out);
// The cell's text; null (and "") without a list.
const char* ListGetItemTextAt(LMacWindow* window, int id, int row, int column, std::string* out);
// A list view in a scroll container at the default rectangle.
void AddListView(LMacWindow* window, int id, const LListFlags& flags);
