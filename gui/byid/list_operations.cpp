/*
 * Builds, fills, queries and tears down list views for dialogs, by window and control id.
 * Selection, scrolling, editing and drawing go to the list view itself; rows, columns, colours and
 * handlers go to its manager, and both are looked up afresh instead of being kept between calls.
 * CreateListWithColumns sets up the manager on a list that already exists, and ListDestroyManager
 * unlinks it after saving the column widths. Selection changes pass through WithReloadedManager,
 * so they act on reloaded rows even while updates are suspended.
 */
#include "gui/byid/list_operations.h"

#include <algorithm>

#include "core/text/long_string.h"
#include "gui/byid/command_keys.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/commands/command_delivery.h"
#include "gui/images/resource_image.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/listview/list_view_header.h"
#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"

namespace {

// Returns the list even when it has no manager, so scrolling, editing or setting a background does
// not depend on one.
LCocoaListViewImpl* List(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  return GetListViewOfControl(window, id);
}

// Runs the block on the list's manager after a reload that keeps the selection, with redrawing
// on even while the list's updates are suspended (selection and check changes show at once).
template <typename Block>
void WithReloadedManager(LMacWindow* window, int id, const Block& block) {
  LCocoaListViewImpl* list = List(window, id);
  LCocoaListViewManager* manager = list ? list->manager() : nullptr;
  if (!manager)
    return;
  list->runBlockEvenIfSuspended([&] {
    // The reload puts the old selection back, so it has to run before the block changes that
    // selection. It also lets the block check row numbers against the reloaded rows.
    manager->reloadAndRestoreSelections();
    block(*list, *manager);
  });
}

}  // namespace

void CreateListWithColumns(LMacWindow* window,
                           int id,
                           const LVColDynamicGlobal* columns,
                           const char* settings,
                           LListViewExtColumnHandler* handler,
                           const LVExtCol* extColumns) {
  // Attaching does nothing when the window has no such list, so the lookup that follows also tells
  // whether there is anything to set up.
  AttachListManager(window, id, columns, settings);
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager)
    return;
  manager->setExtendedColumnsHandler(handler);
  manager->setExtColumns(extColumns);
  // The pull-down and combo columns get the handler as their drop-down handler too.
  std::vector<LVDropDownCol> dropDowns;
  const int tableColumns = manager->listView()->NumberOfColumns();
  // Stops at the first entry whose column is negative or beyond the list's columns; later entries
  // are ignored. In a list of four columns, entries of kind 0, 1 and 2 for columns 0, 2 and 3
  // yield {2, 3}, then the closing -1.
  for (const LVExtCol* c = extColumns; c && c->column >= 0 && c->column < tableColumns; ++c)
    if (c->kind == 1 || c->kind == 2)
      dropDowns.push_back({c->column, false});
  if (dropDowns.empty())
    return;
  // The array is passed without a length, so column -1 marks its end.
  dropDowns.push_back({-1, false});
  SetListDropDownColumns(handler, window, id, dropDowns.data());
}

void SetListDropDownColumns(LListViewDropDownHandler* handler,
                            LMacWindow* window,
                            int id,
                            const LVDropDownCol* columns) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager)
    return;
  // A null handler is allowed: it is passed on to the manager as null, and the columns are still
  // set.
  if (handler)
    handler->manager = manager;
  manager->setDropDownColumnsHandler(handler);
  manager->setDropDownColumns(columns);
}

// Unlike ListReleaseManager, this also saves the column widths and detaches the drag handler. The
// list lets go of the manager last, because the steps before it use the plain pointer, which may
// not outlive that release.
void ListDestroyManager(LMacWindow* window, int id, const char* settings) {
  LCocoaListViewImpl* list = List(window, id);
  LCocoaListViewManager* manager = list ? list->manager() : nullptr;
  if (!manager)
    return;
  manager->destroyClickHandler();
  manager->saveColumnWidths(settings);
  // Cut the link from both sides: the handler is a separate object and would otherwise go on
  // pointing to a manager that the list has dropped.
  if (LListViewDragHandler* drag = manager->lvDragHandler()) {
    drag->controlId = -1;
    drag->manager = nullptr;
    manager->setLvDragHandler(nullptr);
  }
  list->setManager(nullptr);
}

void ListSetCheckboxColumn(LMacWindow* window, int id) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setHasCheckboxColumn(true);
}

void ListSetItemImage(LMacWindow* window, int id, int row, int column, int image) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setItemImage(image, row, column, false);
}

void ListSetItemImage(LMacWindow* window, int id, int row, int image) {
  ListSetItemImage(window, id, row, 0, image);
}

void ListGetLongText(LMacWindow* window, int id, int row, int column, std::string* out) {
  if (!out)
    return;
  // Cleared before the lookup, so a missing list or text leaves an empty string and not the
  // caller's earlier contents.
  out->clear();
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager)
    return;
  LStringLongTemplate<char> text;
  manager->getItemLongText(&text, row, column);
  // Copies by length, so the text needs no terminating zero and is not bound by the fixed buffer
  // of ListGetItemTextAt.
  if (text.data)
    out->assign(text.data, text.length);
}

void ListSelectAll(LMacWindow* window, int id) {
  WithReloadedManager(window, id,
                      [](LCocoaListViewImpl& list, LCocoaListViewManager&) { list.SelectAll(); });
}

void ListSelectRow(LMacWindow* window, int id, int row, bool select) {
  WithReloadedManager(window, id, [&](LCocoaListViewImpl& list, LCocoaListViewManager& manager) {
    if (!manager.isRowValid(row))
      return;
    // The true extends the selection and keeps the other selected rows; ListSelectOnly passes
    // false to replace them.
    if (select)
      list.SelectRowIndexes({row}, true);
    else
      list.DeselectRow(row);
  });
}

void ListSelectOnly(LMacWindow* window, int id, int row) {
  WithReloadedManager(window, id, [&](LCocoaListViewImpl& list, LCocoaListViewManager& manager) {
    // Only -1 clears the selection. Another invalid row changes nothing: in a list of five rows,
    // row 7 leaves the selection as it was.
    if (row == -1)
      list.DeselectAll();
    else if (manager.isRowValid(row))
      list.SelectRowIndexes({row}, false);
  });
}

void ListDeleteRow(LMacWindow* window, int id, int row) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->deleteRow(row);
}

void ListSetRowChecked(LMacWindow* window, int id, int row, bool checked) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager)
    return;
  // Reload before fetching the row's model, so that the state is set on the model the list holds
  // afterwards. The manager is then told of the change as well.
  manager->ReloadAndRestoreSelectionsNow(false);
  if (LCocoaListViewRowModel* model = manager->rowAtIndex(row))
    model->setCheckboxState(checked);
  manager->changeCheckState(row, checked);
}

bool ListIsRowChecked(LMacWindow* window, int id, int row) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  // An empty list answers false without asking the manager about a row it can't have.
  return manager && manager->rowCount() > 0 && manager->isRowChecked(row);
}

void ListScrollToRow(LMacWindow* window, int id, int row) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->ScrollRowToVisible(row);
}

// Finds where to open a menu: the left edge of the visible part, at the bottom of the row, or at
// the top for a negative row. The point goes from list to window to screen coordinates, which is
// why a list outside a window gives false and leaves the output untouched. The output pointer must
// not be null.
bool ListMenuPointOfRow(LMacWindow* window, int id, int row, gfx::Point* screen) {
  LCocoaListViewImpl* list = List(window, id);
  const appkit::Window* native = list ? list->GetWindow() : nullptr;
  if (!native)
    return false;
  // Scrolling comes before the visible rectangle is read, since it changes that rectangle.
  if (row >= 0)
    list->ScrollRowToVisible(row);
  // The list is flipped: its visible part's top is its least y.
  const gfx::Rect visible = list->VisibleRect();
  gfx::Point point{visible.MinX(), visible.MinY()};
  // Keeps the menu inside the visible part. With y from 100 to 300 visible, a row ending at 144
  // gives 144, and one cut off and ending at 304 gives 300.
  if (row >= 0)
    point.y = std::min(list->RectOfRow(row).MaxY(), visible.MaxY());
  *screen = native->ConvertPointToScreen(list->ConvertPointToView(point, nullptr));
  return true;
}

void ListEditSelectedRow(LMacWindow* window, int id, int column) {
  LCocoaListViewImpl* list = List(window, id);
  // Without a list or a selection the row is -1 and no editing starts. With several rows selected,
  // the first is edited.
  const int row = list ? list->firstSelectedRow() : -1;
  if (row >= 0)
    list->editItem(row, column);
}

void ListEditItem(LMacWindow* window, int id, int row, int column) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->editItem(row, column);
}

void ListSetBackgroundImage(LMacWindow* window, int id, int resourceId) {
  // Ids below 1 remove the image instead of loading one.
  if (LCocoaListViewImpl* list = List(window, id))
    list->setBackgroundImage(resourceId < 1 ? nullptr : LoadResourceImageId(resourceId));
}

bool ListIsColumnHidden(LMacWindow* window, int id, int column) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  return manager && manager->isColumnHidden(column);
}

void ListSetColumnTitle(LMacWindow* window, int id, int column, const char* title) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setColumnHeaderTitle(title, column);
}

// Pair with ListEndUpdates. Selection changes made in between still show, because
// WithReloadedManager gets round the suspension.
void ListBeginUpdates(LMacWindow* window, int id) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->beginUpdates();
}

void ListEndUpdates(LMacWindow* window, int id) {
  LCocoaListViewImpl* list = List(window, id);
  if (!list)
    return;
  // Updates resume before the redraw is requested, so the request does not fall into the suspended
  // period.
  list->endUpdates();
  list->SetNeedsDisplay(true);
  // The scroll container, its scrollers and clip view redraw with it.
  if (appkit::View* clip = list->Superview()) {
    clip->SetNeedsDisplay(true);
    if (appkit::View* scroll = clip->Superview()) {
      scroll->SetNeedsDisplay(true);
      for (const auto& child : scroll->Subviews())
        child->SetNeedsDisplay(true);
    }
  }
}

void ListSetHeaderCommand(LMacWindow* window, int id, uint32_t command) {
  // The manager's header keeps the command while it is taken off the list and put back.
  LCocoaListViewManager* manager = GetListManager(window, id);
  // The command is stored on the header object under the secondary click key, so a list without a
  // header keeps no command.
  if (LCocoaListViewHeader* header = manager ? manager->header() : nullptr)
    SetCommandId(*header, command, &kSecondaryClickKey);
}

// Overwrites the whole iterator, so nothing of an earlier walk remains and a missing list leaves
// no rows. The window and id are stored because ListEndSelectedRows uses them to find the manager
// again.
void ListBeginSelectedRows(LSelectedRowsIterator* iterator, LMacWindow* window, int id) {
  if (!iterator)
    return;
  *iterator = LSelectedRowsIterator{window, id, 0, {}};
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    iterator->rows = manager->createSelectedRowsArray();
}

void ListEndSelectedRows(LSelectedRowsIterator* iterator) {
  if (!iterator)
    return;
  // The manager gets the rows back before they are cleared. If it is gone by now, only the
  // iterator is reset.
  if (LCocoaListViewManager* manager = GetListManager(iterator->window, iterator->id))
    manager->endSelectedRowsIteration(iterator->rows);
  iterator->rows.clear();
  iterator->row = 0;
}

void ListAttachSorter(LListViewSorter* sorter, LMacWindow* window, int id) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager || !sorter)
    return;
  // The manager is set before Prepare runs, so the sorter can already reach it there. Column -1
  // means no sort column: the sorter is attached but the rows keep their order.
  sorter->manager = manager;
  manager->setLvSorter(sorter);
  sorter->Prepare();
  if (sorter->column != -1)
    manager->sortRowsUsingColumn(sorter->column);
}

void ListSetCellColour(LMacWindow* window, int id, int row, const LColour16& colour) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setBackgroundColor(row, colour);
}

void ListResetCellColour(LMacWindow* window, int id, int row) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->resetBackgroundColor(row);
}

void ListSetColumnEditable(LMacWindow* window, int id, int column, bool editable) {
  LCocoaListViewImpl* list = List(window, id);
  if (!list || !list->manager())
    return;
  list->setColumnEditable(column, editable);
  // A column can be edited only if the list as a whole allows it. Turning one column off leaves
  // the list's switch on, as other columns may still need it.
  if (editable)
    list->setEditable(true);
}

void ListSetBackgroundColour(LMacWindow* window, int id, const LColour16& colour) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->SetBackgroundColor(LCocoaListViewManager::colorOf(colour));
}

void ListSetImages(LMacWindow* window, int id, const LOutlineViewImageListEntry* imageList) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setImageList(imageList);
}

void ListSetEmptyText(LMacWindow* window, int id, const char* text) {
  // Null removes the text altogether, while an empty string still counts as a text that was set.
  if (LCocoaListViewImpl* list = List(window, id))
    list->setDefaultText(text ? std::optional<std::string>(text) : std::nullopt);
}

void ListSetEditHandler(LMacWindow* window, int id, LListViewLabelEditHandler* handler) {
  if (LCocoaListViewManager* manager = GetListManager(window, id))
    manager->setEditHandler(handler);
}

uint32_t ListGetFirstSelected(LMacWindow* window, int id) {
  const int row = GetListFirstSelectedRow(window, id);
  // No selection becomes the largest unsigned value, so callers must compare with 0xFFFFFFFF and
  // not test for a negative number.
  return row < 0 ? 0xFFFFFFFF : static_cast<uint32_t>(row);
}

int ListGetRowCount(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  return manager ? static_cast<int>(manager->rowCount()) : 0;
}

bool ListIsRowSelected(LMacWindow* window, int id, int row) {
  LCocoaListViewManager* manager = GetListManager(window, id);
  // The row is checked first, so the list view is not asked about a row that does not exist.
  return manager && manager->isRowValid(row) && manager->listView()->IsRowSelected(row);
}

void ListGetItemText(LMacWindow* window, int id, int row, std::string* out) {
  if (out)
    ListGetItemTextAt(window, id, row, 0, out);
}

// The returned pointer belongs to the caller's string and holds until that string is changed or
// destroyed. It is null without a list manager or an output string, so check it before use.
const char* ListGetItemTextAt(LMacWindow* window, int id, int row, int column, std::string* out) {
  if (!out)
    return nullptr;
  out->clear();
  LCocoaListViewManager* manager = GetListManager(window, id);
  if (!manager)
    return nullptr;
  // A local buffer, so the text is copied into the caller's string before the function returns.
  char text[LCocoaListViewManager::kItemTextSize];
  *out = manager->getItemText(text, row, column);
  return out->c_str();
}

// The list starts 500 by 30 points at y -300, out of view, so the layout has to place it. Create
// it before calling CreateListWithColumns, which looks it up by id.
void AddListView(LMacWindow* window, int id, const LListFlags& flags) {
  const gfx::Rect r = kDefaultControlRect;
  CreateListView(window, id, flags, static_cast<int>(r.X()), static_cast<int>(r.Y()),
                 static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}
