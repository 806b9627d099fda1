/*
 * Gathers the paths of a drop, or takes a ready list, and steps through them with a copy of the
 * current one.
 */
#include "gui/dragdrop/drag_item_list.h"

#include "gui/dragdrop/drop_target.h"
#include "platform/appkit/dragging.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"

LDragItemList::LDragItemList(std::vector<std::string> paths) : paths_(std::move(paths)) {
  Start();
}

void LDragItemList::Start() {
  index_ = 0;
  current_ = paths_.empty() ? std::string() : paths_.front();
}

void LDragItemList::Init(appkit::DraggingInfo& info, appkit::View* view) {
  paths_.clear();
  for (const auto& item : info.DraggingItems()) {
    if (item->HasType(appkit::kPasteboardTypePromisedFileUrl)) {
      std::vector<std::string> promised;
      if (LDropTarget::GetPromisedFiles(info, view, true, &promised) == kPromisedFilesReceived)
        paths_.insert(paths_.end(), promised.begin(), promised.end());
      // One call fetches the promised files of the whole drag, so going on would ask again for the
      // next item.
      break;
    }
    if (std::optional<std::string> url = item->DataForType(appkit::kPasteboardTypeFileUrl))
      if (std::optional<std::string> path = appkit::PathFromFileUrl(*url))
        paths_.push_back(std::move(*path));
  }
  Start();
}

bool LDragItemList::Next() {
  // Adding to the index rather than subtracting from the size keeps an empty list from wrapping
  // round to a huge number.
  if (index_ + 1 >= paths_.size())
    return false;
  current_ = paths_[++index_];
  return true;
}
