#include "gui/byid/list_access.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/control_stubs/list_views.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/graphics/image.h"

namespace {

constexpr size_t kMaxIconsSent = 260;

struct IconEntry {
  std::shared_ptr<const gfx::Image> image;
  std::string name;
};

std::vector<IconEntry>& Icons() {
  static std::vector<IconEntry> icons;
  return icons;
}

// The manager of the list of the window's scroll container with the id.
LCocoaListViewManager* Manager(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  LCocoaListViewImpl* list = GetListViewOfControl(window, id);
  return list ? list->manager() : nullptr;
}

// Managers made by AttachListManager, owned by the window that asked for them.
class OwnedManager : public LWindowDeleteChildSafeListItemBase {
 public:
  explicit OwnedManager(LCocoaListViewImpl* list) : manager(list) {}
  LCocoaListViewManager manager;
};

}  // namespace

void AttachListManager(LMacWindow* window, int id, const std::vector<std::string>& /*columns*/) {
  LCocoaListViewImpl* list = GetListViewOfControl(window, id);
  if (!list)
    return;
  auto* owned = new OwnedManager(list);
  window->AddChild(owned);
  list->setManager(&owned->manager);
}

void ListSetSorter(LMacWindow* window, int id, LListViewSorter* sorter) {
  if (LCocoaListViewManager* manager = Manager(window, id); manager && sorter) {
    sorter->manager = manager;
    manager->setLvSorter(sorter);
  }
}

void ListSortRows(LMacWindow* window, int id, LListViewSorter* sorter) {
  if (LCocoaListViewManager* manager = Manager(window, id); manager && sorter) {
    sorter->Prepare();
    manager->sortRows();
  }
}

void ListSetDoubleClickCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaListViewManager* manager = Manager(window, id))
    manager->doubleClickCommand = command;
}

void ListSetSelectionCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaListViewManager* manager = Manager(window, id))
    manager->selectionChangeCommand = command;
}

void ListReleaseManager(LMacWindow* window, int id) {
  LCocoaListViewImpl* list = GetListViewOfControl(window, id);
  if (!list || !list->manager())
    return;
  list->manager()->clickHandlerDestroyed = true;
  list->setManager(nullptr);
}

void ListDeleteAllRows(LMacWindow* window, int id) {
  if (LCocoaListViewManager* manager = Manager(window, id))
    manager->deleteAllRows();
}

int ListAddRow(LMacWindow* window, int id, const char* text, int image, uint64_t data) {
  LCocoaListViewManager* manager = Manager(window, id);
  return manager ? manager->addRow(text ? text : "", image, data) : -1;
}

void ListSetItemText(LMacWindow* window, int id, int row, int column, const char* text) {
  if (LCocoaListViewManager* manager = Manager(window, id))
    manager->setItemText(text ? text : "", row, column);
}

uint64_t ListGetItemData(LMacWindow* window, int id, int row) {
  LCocoaListViewManager* manager = Manager(window, id);
  return manager ? manager->getItemData(row) : 0;
}

int GetListSelectedCount(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = Manager(window, id);
  if (!manager || manager->rowCount() == 0)
    return 0;
  return static_cast<int>(manager->selected.size());
}

int GetListFirstSelectedRow(LMacWindow* window, int id) {
  LCocoaListViewManager* manager = Manager(window, id);
  if (!manager || manager->rowCount() == 0 || manager->selected.empty())
    return -1;
  return *std::min_element(manager->selected.begin(), manager->selected.end());
}

void ListShowColumn(LMacWindow* window, int id, int column, bool show) {
  LCocoaListViewManager* manager = Manager(window, id);
  if (!manager)
    return;
  std::vector<int>& hidden = manager->hiddenColumns;
  hidden.erase(std::remove(hidden.begin(), hidden.end(), column), hidden.end());
  if (!show)
    hidden.push_back(column);
}

void ListMoveAndReload(LMacWindow* window, int id, int x, int y, int width, int height) {
  if (!Manager(window, id))
    return;
  SetControlFrame(window, FindSubviewWithTag(window->GetView(), id), x, y, width, height);
}

void LOutlineIterator::Begin(LCocoaListViewImpl* listView) {
  listView_ = listView;
  index_ = 0;
  items_.clear();
  if (listView && listView->manager())
    items_ = listView->manager()->selected;
  if (items_.empty())
    index_ = -1;
}

int LOutlineIterator::GetRow() const {
  if (index_ < 0 || !listView_ || static_cast<size_t>(index_) >= items_.size())
    return -1;
  return items_[static_cast<size_t>(index_)];
}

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
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<IconEntry>& icons = Icons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i].name == lower)
      return static_cast<int>(i);
  icons.push_back(IconEntry{std::move(image), lower});
  if (LCocoaListViewManager* manager = Manager(window, id)) {
    std::vector<const void*> sent;
    for (size_t i = 0; i < icons.size() && i < kMaxIconsSent; ++i)
      sent.push_back(icons[i].image.get());
    manager->setIcons(std::move(sent));
  }
  return static_cast<int>(icons.size()) - 1;
}

void ResetListIconsForTesting() {
  Icons().clear();
}
