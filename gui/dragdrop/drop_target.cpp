/*
 * Finds what a drag offers that the window takes, and hands it over on the drop. CheckDrag records
 * the chosen flavour, item and any promised paths in the object, and PerformDrop reads them back,
 * so it relies on an earlier CheckDrag of the same drag. Reset ends that state, including the
 * pasteboard that CheckDrag otherwise goes on using.
 */
#include "gui/dragdrop/drop_target.h"

#include <strings.h>

#include <algorithm>

#include "gui/dragdrop/drag_item_list.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/dragging.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"

bool LDropTarget::CheckDrag(appkit::DraggingInfo& info) {
  if (!window_ || !window_->IsAlive())
    return false;
  if (!pasteboard_)
    pasteboard_ = &appkit::Pasteboard::WithName(info.DraggingPasteboard().Name());
  flavor_ = kFlavorNone;
  itemIndex_ = 0;
  const auto items = pasteboard_->PasteboardItems();
  for (size_t i = 0; i < items.size() && !flavor_; ++i) {
    for (const std::string& type : items[i]->Types()) {
      const uint32_t id = FlavorIdForName(type);
      if (AcceptsFlavor(id)) {
        flavor_ = id;
        // Stored from 1 so that 0 can mean no item: a match in items[0] gives 1. Promised files
        // leave it at 0.
        itemIndex_ = i + 1;
        break;
      }
    }
  }
  if (!flavor_) {
    if (GetPromisedFiles(info, window_->GetView(), true, &paths_) != kPromisedFilesReceived) {
      paths_.clear();
      return false;
    }
    flavor_ = kFlavorFiles;
  }
  // A flavour from the loop has already passed this test; it matters for promised files, whose
  // flavour was set without asking.
  if (!AcceptsFlavor(flavor_)) {
    flavor_ = kFlavorNone;
    paths_.clear();
    return false;
  }
  OnDragOver(GetDropPoint(info));
  return true;
}

bool LDropTarget::PerformDrop(appkit::DraggingInfo& info, appkit::View* /*view*/) {
  const gfx::Point point = GetDropPoint(info);
  if (flavor_ != kFlavorFiles) {
    const auto items = info.DraggingPasteboard().PasteboardItems();
    if (itemIndex_ == 0 || itemIndex_ > items.size())
      return true;
    std::optional<std::string> bytes = items[itemIndex_ - 1]->DataForType(FlavorNameForId(flavor_));
    if (bytes)
      OnDrop(flavor_, LDropData{*bytes, nullptr}, point);
    return true;
  }
  std::vector<std::string> paths = paths_;
  if (!paths.empty()) {
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
  } else {
    // Without promised paths the URLs of all items are used, not just the accepted one's, and an
    // item without a readable file URL is skipped.
    for (const auto& item : info.DraggingItems())
      if (std::optional<std::string> url = item->DataForType(appkit::kPasteboardTypeFileUrl))
        if (std::optional<std::string> path = appkit::PathFromFileUrl(*url))
          paths.push_back(std::move(*path));
  }
  // Lives on the stack, so the pointer in LDropData is valid only until OnDrop returns.
  const LDragItemList files(std::move(paths));
  OnDrop(flavor_, LDropData{std::string_view(), &files}, point);
  return true;
}

gfx::Point LDropTarget::GetDropPoint(appkit::DraggingInfo& info) const {
  const LCocoaWindowContentView* view = window_ ? window_->GetView() : nullptr;
  if (!view)
    return gfx::Point{0, 0};
  // The view is flipped (y from its top) and, in a scrolled page, counts from the document's top.
  gfx::Point point = view->ConvertPointFromView(info.DraggingLocation(), nullptr);
  // Points become pixels: (10, 20) at scale 2 gives (20, 40).
  const double scale = view->BackingScaleFactor();
  if (scale > 1)
    point = gfx::Point{point.x * scale, point.y * scale};
  return point;
}

void LDropTarget::Reset() {
  pasteboard_ = nullptr;
  flavor_ = kFlavorNone;
  itemIndex_ = 0;
  paths_.clear();
}
