/*
 * Lets dialogs work on a list view knowing only its window and control id. The row, column and
 * sorter functions find the list, take its manager and pass the call on, so AttachListManager has
 * to run before them and ListReleaseManager ends their effect. LOutlineIterator walks a copy of
 * the selection taken when it began. Icons sit in one table shared by the whole process, and a
 * list receives them through its manager when a new one is added.
 */
#include "gui/byid/list_access.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_manager.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/graphics/image.h"

namespace {

// Limits what is sent to a list, not the table itself: the 261st icon gets position 260 but is
// left out of the array.
constexpr size_t kMaxIconsSent = 260;

// The name is kept in lower case, so comparing it with another lowered name ignores case.
struct IconEntry {
  std::shared_ptr<const gfx::Image> image;
  std::string name;
};

// Entries are only ever appended, so a position handed out stays valid until
// ResetListIconsForTesting empties the table.
std::vector<IconEntry>& Icons() {
  static std::vector<IconEntry> icons;
  return icons;
}

}  // namespace

// The pointer is not owned by the caller. The list holds the manager, so don't keep the pointer
// beyond ListReleaseManager or ListDestroyManager.
LCocoaListViewManager* GetListManager(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  LCocoaListViewImpl* list = GetListViewOfControl(window, id);
  return list ? list->manager() : nullptr;
}

void AttachListManager(LMacWindow* window,
                       int id,
                       const LVColDynamicGlobal* columns,
                       const char* settings) {
  LCocoaListViewImpl* list = GetListViewOfControl(window, id);
  if (!list)
    return;
  auto manager = std::make_shared<LCocoaListViewManager>(list, columns, settings, window);
  // Has to come before the hand-over, because the move leaves the local pointer empty.
  manager->adjustColumns(columns);
  list->setManager(std::move(manager));
}

void ListAdjustColumns(LMacWindow* window, int id, const LVColDynamicGlobal* columns) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->adjustColumns(columns);
}

// Links both ways: the sorter learns its manager and the manager its sorter. Nothing is sorted
// here; ListAttachSorter also prepares and sorts.
void ListSetSorter(LMacWindow* window, int id, LListViewSorter* sorter) {
  if (LCocoaListViewManager* manager = GetListManager(window, id); manager && sorter) {
    sorter->manager = manager;
    manager->setLvSorter(sorter);
  }
}

void ListSortRows(LMacWindow* window, int id, LListViewSorter* sorter) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager || !sorter || sorter->column == -1)
    return;
  // Prepare comes before the sort so that the sorter is ready when rows are compared. This call
  // does not attach the sorter to the manager.
  sorter->Prepare();
  manager->sortRowsUsingColumn(sorter->column);
}

void ListSetDoubleClickCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setDoubleClickCommand(static_cast<int>(command));
}

void ListSetSelectionCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setSelectionChangeCommand(static_cast<int>(command));
}

void ListReleaseManager(LMacWindow* window, int id) {
  LCocoaListViewImpl* list = GetListViewOfControl(window, id);
  if (!list || !list->manager())
    return;
  // The click handler is reached through the manager, so it goes first; after the next line the
  // list has no manager to ask.
  list->manager()->destroyClickHandler();
  list->setManager(nullptr);
}

void ListDeleteAllRows(LMacWindow* window, int id) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->deleteAllRows();
}

int ListAddRow(LMacWindow* window, int id, const char* text, int image, uint64_t data) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  return manager ? manager->addRowToParentWithText(text, "", false, false, image, -1, data) : -1;
}

void ListSetItemText(LMacWindow* window, int id, int row, int column, const char* text) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setItemText(text, row, column);
}

uint64_t ListGetItemData(LMacWindow* window, int id, int row) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  return manager ? manager->getItemData(row, 0) : 0;
}

int GetListSelectedCount(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager || manager->rowCount() == 0)
    return 0;
  return manager->listView()->NumberOfSelectedRows();
}

int GetListFirstSelectedRow(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager || manager->rowCount() == 0)
    return -1;
  return manager->listView()->firstSelectedRow();
}

// showHideColumn takes a hide flag, hence the negation: show true passes false.
void ListShowColumn(LMacWindow* window, int id, int column, bool show) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->showHideColumn(column, !show);
}

void ListResizeColumns(LMacWindow* window, int id, int columns, int stretchColumn, int minWidth) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->resizeColumns(columns, stretchColumn, minWidth);
}

void ListMoveAndReload(LMacWindow* window, int id, int x, int y, int width, int height) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager)
    return;
  // The view found by the id is the scroll container, and the list moves with it. The reload
  // follows so that it sees the new size.
  SetControlFrame(window, FindSubviewWithTag(window->GetView(), id), x, y, width, height);
  manager->reloadAndRestoreSelections();
}

// Copies the selected rows, so selecting or deselecting during the walk does not change which rows
// are visited. Rows deleted meanwhile are not taken out of the copy.
void LOutlineIterator::Begin(LCocoaListViewImpl* listView) {
  listView_ = listView;
  index_ = -1;
  items_.clear();
  if (!listView || !listView->manager())
    return;
  for (int row : listView->SelectedRowIndexes())
    items_.push_back(row);
  if (!items_.empty())
    index_ = 0;
}

int LOutlineIterator::GetRow() const {
  if (index_ < 0 || !listView_ || static_cast<size_t>(index_) >= items_.size())
    return -1;
  return items_[static_cast<size_t>(index_)];
}

// Stepping past the last row sets the index to -1, where it stays until Begin. With rows 2 and 5
// selected, GetRow gives 2, then 5, then -1.
void LOutlineIterator::Next() {
  if (index_ < 0)
    return;
  ++index_;
  if (static_cast<size_t>(index_) >= items_.size())
    index_ = -1;
}

int AddListIcon(LMacWindow* window,
                int id,
                std::shared_ptr<const gfx::Image> image,
                const char* name) {
  if (!image)
    return -1;
  std::string lower = name ? name : "";
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char above 127 can have.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<IconEntry>& icons = Icons();
  // The first image under a name wins: adding "Folder" and then "FOLDER" returns the same
  // position, and the second image is dropped.
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i].name == lower)
      return static_cast<int>(i);
  icons.push_back(IconEntry{std::move(image), lower});
  if (LCocoaListViewManager* manager = GetListManager(window, id)) {
    std::vector<LOutlineViewImageRecord> sent;
    // The array starts at icon 0 each time, so an index in it equals the position returned to
    // callers.
    for (size_t i = 0; i < icons.size() && i < kMaxIconsSent; ++i)
      sent.push_back(LOutlineViewImageRecord{icons[i].image});
    manager->setIcons(sent.data(), static_cast<int>(sent.size()));
  }
  return static_cast<int>(icons.size()) - 1;
}

void ResetListIconsForTesting() {
  Icons().clear();
}
