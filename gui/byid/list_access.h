#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
class LCocoaListViewImpl;
class LListViewSorter;
class LMacWindow;

// Operations on the list view of a window by the id of its scroll container; each works on the
// list's manager and does nothing (or answers the neutral value) when there is no such list or
// manager. Main thread only.

// Attaches a manager (with the column titles given) to the list; the window keeps it.
void AttachListManager(LMacWindow* window, int id, const std::vector<std::string>& columns);
void ListSetSorter(LMacWindow* window, int id, LListViewSorter* sorter);
void ListSortRows(LMacWindow* window, int id, LListViewSorter* sorter);
void ListSetDoubleClickCommand(LMacWindow* window, int id, uint32_t command);
void ListSetSelectionCommand(LMacWindow* window, int id, uint32_t command);
void ListReleaseManager(LMacWindow* window, int id);
void ListDeleteAllRows(LMacWindow* window, int id);
// A top-level row; its index, -1 without a list.
int ListAddRow(LMacWindow* window, int id, const char* text, int image, uint64_t data);
void ListSetItemText(LMacWindow* window, int id, int row, int column, const char* text);
uint64_t ListGetItemData(LMacWindow* window, int id, int row);
// 0 for a list without rows, whatever it reports as selected.
int GetListSelectedCount(LMacWindow* window, int id);
int GetListFirstSelectedRow(LMacWindow* window, int id);
void ListShowColumn(LMacWindow* window, int id, int column, bool show);
// Moves the list's scroll container (no bezel margins) and keeps the selection.
void ListMoveAndReload(LMacWindow* window, int id, int x, int y, int width, int height);

// Walks the selected rows of a list view.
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
