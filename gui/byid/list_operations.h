#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/listview/list_view_columns.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/paint/gui_color.h"
#include "platform/graphics/geometry.h"

class LListViewDropDownHandler;
class LListViewExtColumnHandler;
class LListViewLabelEditHandler;
class LListViewSorter;
class LMacWindow;
struct LListFlags;

// List view operations by the id of the list's scroll container, on the list view and its
// manager; each does nothing (or answers the stated default) without such a list or manager.
// Main thread only.

// Attaches a manager with the columns (AttachListManager), then the extended columns with their
// handler, and installs the same handler as drop-down handler of the columns of kind 1 or 2 when
// there are any. `settings` names where the list's column widths live.
void CreateListWithColumns(LMacWindow* window,
                           int id,
                           const LVColDynamicGlobal* columns,
                           const char* settings,
                           LListViewExtColumnHandler* handler,
                           const LVExtCol* extColumns);
// The handler remembers the manager, which gets it and the columns (ended by column -1).
void SetListDropDownColumns(LListViewDropDownHandler* handler,
                            LMacWindow* window,
                            int id,
                            const LVDropDownCol* columns);
// Destroys the click handler, saves the column widths under `settings`, unlinks the drag handler
// and detaches the manager.
void ListDestroyManager(LMacWindow* window, int id, const char* settings);
void ListSetCheckboxColumn(LMacWindow* window, int id);
// The image of the list's image list with that index.
void ListSetItemImage(LMacWindow* window, int id, int row, int column, int image);
// Column 0.
void ListSetItemImage(LMacWindow* window, int id, int row, int image);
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
// The screen point where a menu opened on the row from the keyboard goes: below the row, at its
// left end, the row scrolled into view first; for no row (-1), the top-left corner of the list's
// visible part. False when the list is in no window.
bool ListMenuPointOfRow(LMacWindow* window, int id, int row, gfx::Point* screen);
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
// Walks the rows that were selected when it began (their nodes, in row order).
struct LSelectedRowsIterator {
  LMacWindow* window = nullptr;
  int id = 0;
  int row = 0;  // index into `rows`
  LCocoaOutlineViewManager::NodeArray rows;
};
void ListBeginSelectedRows(LSelectedRowsIterator* iterator, LMacWindow* window, int id);
void ListEndSelectedRows(LSelectedRowsIterator* iterator);
// The sorter remembers the manager and is prepared; rows are sorted when its column is not -1.
void ListAttachSorter(LListViewSorter* sorter, LMacWindow* window, int id);
// 16-bit channels; only the high bytes count.
using LColour16 = LGuiColor;
void ListSetCellColour(LMacWindow* window, int id, int row, const LColour16& colour);
void ListResetCellColour(LMacWindow* window, int id, int row);
// Editable also makes the list editable.
void ListSetColumnEditable(LMacWindow* window, int id, int column, bool editable);
void ListSetBackgroundColour(LMacWindow* window, int id, const LColour16& colour);

void ListSetImages(LMacWindow* window, int id, const LOutlineViewImageListEntry* imageList);
void ListSetEmptyText(LMacWindow* window, int id, const char* text);
void ListSetEditHandler(LMacWindow* window, int id, LListViewLabelEditHandler* handler);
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
