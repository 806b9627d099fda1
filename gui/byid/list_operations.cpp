#include "gui/byid/list_operations.h"

#include <algorithm>

#include "gui/byid/command_keys.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/commands/command_delivery.h"
#include "gui/control_stubs/list_views.h"
#include "gui/images/resource_image.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/scroll_view.h"

namespace {

LCocoaListViewImpl* List(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  return GetListViewOfControl(window, id);
}

LCocoaListViewManager* ListManager(LMacWindow* window, int id) {
  LCocoaListViewImpl* list = List(window, id);
  return list ? list->manager() : nullptr;
}

gfx::Color Colour(const LColour16& c) {
  return gfx::Color::FromRgba8(c.red >> 8, c.green >> 8, c.blue >> 8);
}

// The manager of the list, after a reload that keeps the selection (selection and check changes
// run so even while updates are suspended); null without one.
LCocoaListViewManager* ReloadedManager(LMacWindow* window, int id) {
  LCocoaListViewImpl* list = List(window, id);
  LCocoaListViewManager* manager = list ? list->manager() : nullptr;
  if (manager)
    ++list->reloads;
  return manager;
}

}  // namespace

void CreateListWithColumns(LMacWindow* window,
                           int id,
                           const std::vector<std::string>& columns,
                           const char* /*settings*/,
                           void* handler,
                           const LListExtColumn* extColumns) {
  AttachListManager(window, id, columns);
  LCocoaListViewManager* manager = ListManager(window, id);
  if (!manager)
    return;
  manager->extendedColumnsHandler = handler;
  manager->extColumns.clear();
  std::vector<LListDropDownColumn> dropDowns;
  for (const LListExtColumn* c = extColumns; c && c->column >= 0; ++c) {
    manager->extColumns.push_back({c->column, c->kind});
    if (c->kind == 1 || c->kind == 2)
      dropDowns.push_back({c->column, false});
  }
  if (dropDowns.empty())
    return;
  dropDowns.push_back({-1, false});
  SetListDropDownColumns(handler, window, id, dropDowns.data());
}

void SetListDropDownColumns(void* handler,
                            LMacWindow* window,
                            int id,
                            const LListDropDownColumn* columns) {
  LCocoaListViewManager* manager = ListManager(window, id);
  if (!manager)
    return;
  manager->dropDownColumnsHandler = handler;
  manager->dropDownColumns.clear();
  for (const LListDropDownColumn* c = columns; c && c->column != -1; ++c)
    manager->dropDownColumns.push_back({c->column, c->flag});
}

void ListDestroyManager(LMacWindow* window, int id, const char* settings) {
  LCocoaListViewImpl* list = List(window, id);
  LCocoaListViewManager* manager = list ? list->manager() : nullptr;
  if (!manager)
    return;
  manager->clickHandlerDestroyed = true;
  manager->savedColumnWidthsTo = settings ? settings : "";
  list->setManager(nullptr);
}

void ListSetCheckboxColumn(LMacWindow* window, int id) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->hasCheckboxColumn = true;
}

void ListSetItemImage(LMacWindow* window,
                      int id,
                      int row,
                      int column,
                      std::shared_ptr<const gfx::Image> image) {
  if (LCocoaListViewManager* manager = ListManager(window, id))
    manager->itemImages[{row, column}] = std::move(image);
}

void ListSetItemImage(LMacWindow* window,
                      int id,
                      int row,
                      std::shared_ptr<const gfx::Image> image) {
  ListSetItemImage(window, id, row, 0, std::move(image));
}

void ListGetLongText(LMacWindow* window, int id, int row, int column, std::string* out) {
  if (!out)
    return;
  LCocoaListViewManager* manager = ListManager(window, id);
  *out = manager ? manager->getItemText(row, column) : std::string();
}

void ListSelectAll(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = ReloadedManager(window, id);
  if (!manager)
    return;
  manager->selected.clear();
  for (int r = 0; r < manager->rowCount(); ++r)
    manager->selected.push_back(r);
}

void ListSelectRow(LMacWindow* window, int id, int row, bool select) {
  LCocoaListViewManager* manager = ReloadedManager(window, id);
  if (!manager || row < 0 || row >= manager->rowCount())
    return;
  std::vector<int>& selected = manager->selected;
  const bool has = std::find(selected.begin(), selected.end(), row) != selected.end();
  if (select && !has)
    selected.push_back(row);
  else if (!select)
    std::erase(selected, row);
}

void ListSelectOnly(LMacWindow* window, int id, int row) {
  LCocoaListViewManager* manager = ReloadedManager(window, id);
  if (!manager)
    return;
  manager->selected.clear();
  if (row >= 0 && row < manager->rowCount())
    manager->selected.push_back(row);
}

void ListDeleteRow(LMacWindow* window, int id, int row) {
  if (LCocoaListViewManager* manager = ListManager(window, id))
    manager->deleteRow(row);
}

void ListSetRowChecked(LMacWindow* window, int id, int row, bool checked) {
  LCocoaListViewManager* manager = ReloadedManager(window, id);
  if (!manager)
    return;
  manager->setCheckboxState(row, checked);
  manager->changeCheckState(row, checked);
}

bool ListIsRowChecked(LMacWindow* window, int id, int row) {
  LCocoaListViewManager* manager = ListManager(window, id);
  return manager && manager->rowCount() > 0 && manager->isRowChecked(row);
}

void ListScrollToRow(LMacWindow* window, int id, int row) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->scrolledToRow = row;
}

void ListEditSelectedRow(LMacWindow* window, int id, int column) {
  LCocoaListViewManager* manager = ListManager(window, id);
  if (!manager || manager->selected.empty() || manager->rowCount() == 0)
    return;
  ListEditItem(window, id, *std::min_element(manager->selected.begin(), manager->selected.end()),
               column);
}

void ListEditItem(LMacWindow* window, int id, int row, int column) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->editing = {row, column};
}

void ListSetBackgroundImage(LMacWindow* window, int id, int resourceId) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->backgroundImage = resourceId < 1 ? nullptr : LoadResourceImageId(resourceId);
}

bool ListIsColumnHidden(LMacWindow* window, int id, int column) {
  LCocoaListViewManager* manager = ListManager(window, id);
  return manager && std::find(manager->hiddenColumns.begin(), manager->hiddenColumns.end(),
                              column) != manager->hiddenColumns.end();
}

void ListSetColumnTitle(LMacWindow* window, int id, int column, const char* title) {
  if (LCocoaListViewManager* manager = ListManager(window, id))
    manager->columnTitles[column] = title ? title : "";
}

void ListBeginUpdates(LMacWindow* window, int id) {
  if (LCocoaListViewImpl* list = List(window, id))
    ++list->updatesSuspended;
}

void ListEndUpdates(LMacWindow* window, int id) {
  LCocoaListViewImpl* list = List(window, id);
  if (!list || list->updatesSuspended == 0)
    return;
  --list->updatesSuspended;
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
  LCocoaListViewImpl* list = List(window, id);
  if (appkit::View* header = list ? list->headerView() : nullptr)
    SetCommandId(*header, command, &kSecondaryClickKey);
}

void ListBeginSelectedRows(LSelectedRowsIterator* iterator, LMacWindow* window, int id) {
  if (!iterator)
    return;
  *iterator = LSelectedRowsIterator{window, id, 0, {}};
  if (LCocoaListViewManager* manager = ListManager(window, id))
    iterator->rows = manager->createSelectedRowsArray();
}

void ListEndSelectedRows(LSelectedRowsIterator* iterator) {
  if (!iterator)
    return;
  iterator->rows.clear();
  iterator->row = 0;
}

void ListAttachSorter(LListViewSorter* sorter, LMacWindow* window, int id) {
  LCocoaListViewManager* manager = ListManager(window, id);
  if (!manager || !sorter)
    return;
  sorter->manager = manager;
  manager->setLvSorter(sorter);
  if (sorter->column != -1) {
    sorter->Prepare();
    manager->sortRows();
  }
}

void ListSetCellColour(LMacWindow* window, int id, int row, const LColour16& colour) {
  if (LCocoaListViewManager* manager = ListManager(window, id))
    manager->rowColours[row] = Colour(colour);
}

void ListResetCellColour(LMacWindow* window, int id, int row) {
  if (LCocoaListViewManager* manager = ListManager(window, id))
    manager->rowColours.erase(row);
}

void ListSetColumnEditable(LMacWindow* window, int id, int column, bool editable) {
  LCocoaListViewImpl* list = List(window, id);
  LCocoaListViewManager* manager = list ? list->manager() : nullptr;
  if (!manager)
    return;
  manager->editableColumns[column] = editable;
  if (editable)
    list->editable = true;
}

void ListSetBackgroundColour(LMacWindow* window, int id, const LColour16& colour) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->backgroundColor = Colour(colour);
}

void ListSetImages(LMacWindow* window, int id, const void* imageList) {
  if (LCocoaListViewManager* manager = ListManager(window, id))
    manager->images = imageList;
}

void ListSetEmptyText(LMacWindow* window, int id, const char* text) {
  if (LCocoaListViewImpl* list = List(window, id))
    list->defaultText = text ? text : "";
}

void ListSetEditHandler(LMacWindow* window, int id, void* handler) {
  if (LCocoaListViewManager* manager = ListManager(window, id))
    manager->editHandler = handler;
}

uint32_t ListGetFirstSelected(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = ListManager(window, id);
  if (!manager || manager->rowCount() == 0 || manager->selected.empty())
    return 0xFFFFFFFF;
  return static_cast<uint32_t>(
      *std::min_element(manager->selected.begin(), manager->selected.end()));
}

int ListGetRowCount(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = ListManager(window, id);
  return manager ? manager->rowCount() : 0;
}

bool ListIsRowSelected(LMacWindow* window, int id, int row) {
  LCocoaListViewManager* manager = ListManager(window, id);
  return manager && row >= 0 && row < manager->rowCount() &&
         std::find(manager->selected.begin(), manager->selected.end(), row) !=
             manager->selected.end();
}

void ListGetItemText(LMacWindow* window, int id, int row, std::string* out) {
  if (!out)
    return;
  LCocoaListViewManager* manager = ListManager(window, id);
  *out = manager ? manager->getItemText(row, 0) : std::string();
}

const char* ListGetItemTextAt(LMacWindow* window, int id, int row, int column, std::string* out) {
  if (!out)
    return nullptr;
  out->clear();
  LCocoaListViewManager* manager = ListManager(window, id);
  if (!manager)
    return nullptr;
  *out = manager->getItemText(row, column);
  return out->c_str();
}

void AddListView(LMacWindow* window, int id, const LListFlags& flags) {
  const gfx::Rect r = kDefaultControlRect;
  CreateListView(window, id, flags, static_cast<int>(r.X()), static_cast<int>(r.Y()),
                 static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}
