// LCocoaOutlineViewManager: rows dragged out of the view, and drops on it handed to the drop
// target.

#include "gui/commands/command_delivery.h"
#include "gui/dragdrop/drag_source.h"
#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_row_model.h"
#include "platform/appkit/tree_node.h"

namespace {

// One slot serves every manager in the process, so a view can learn which view a drag came from
// even when another manager started it. It holds the view weakly: once that view is destroyed the
// slot locks to null instead of dangling.
std::weak_ptr<appkit::View>& DraggedViewSlot() {
  static std::weak_ptr<appkit::View> slot;
  return slot;
}

}  // namespace

// Null before the first drag and after the dragged view is gone. The shared pointer made by lock()
// ends with this statement, so the result does not keep the view alive and should not be stored.
// The downcast relies on PasteboardWriterForItem filling the slot from outlineView_.
LCocoaOutlineViewImpl* LCocoaOutlineViewManager::draggedView() {
  return static_cast<LCocoaOutlineViewImpl*>(DraggedViewSlot().lock().get());
}

void LCocoaOutlineViewManager::resetDraggingSession() {
  draggedNodes.clear();
  draggingSession = nullptr;
}

std::shared_ptr<appkit::PasteboardItem> LCocoaOutlineViewManager::PasteboardWriterForItem(
    appkit::OutlineView& /*view*/,
    appkit::TreeNode* item) {
  const LCocoaOutlineViewRowModel* row = rowModelOf(item);
  if (!pDragSource || !row || !outlineView_)
    return nullptr;
  // Written only after the checks above pass, so a refused row leaves the slot as it was.
  DraggedViewSlot() = outlineView_->weak_from_this();
  return row->pasteboardWriter(nszColumn0ID);
}

void LCocoaOutlineViewManager::DraggingSessionWillBegin(
    appkit::OutlineView& /*view*/,
    appkit::DraggingSession& session,
    gfx::Point /*screenPoint*/,
    const std::vector<appkit::TreeNode*>& items) {
  if (!outlineView_)
    return;
  appkit::IndexSet rows;
  // A node without a row, such as a child of a collapsed parent, has index -1 and is left out of
  // the selection.
  for (appkit::TreeNode* item : items) {
    const int row = indexOfNode(item);
    if (row >= 0)
      rows.insert(row);
  }
  // Replaces the selection with the dragged rows, and does so even when there is no drag source.
  outlineView_->SelectRowIndexes(rows, false);
  if (!pDragSource)
    return;
  // The nodes are held by shared pointers so that they outlive a removal from the tree during the
  // drag. Nodes without a row are kept here too.
  draggedNodes.clear();
  for (appkit::TreeNode* item : items)
    draggedNodes.push_back(item->shared_from_this());
  draggingSession = &session;
  // Sent last, so a handler of the command already finds draggedNodes and draggingSession set.
  SendCommand(*outlineView_, static_cast<uint32_t>(_dragStartCommand), 0, pWindow);
}

void LCocoaOutlineViewManager::DraggingSessionEnded(appkit::OutlineView& /*view*/,
                                                    appkit::DraggingSession& session,
                                                    gfx::Point /*screenPoint*/,
                                                    appkit::DragOperation /*operation*/) {
  // The end of a session other than the recorded one must not clear the current drag's state.
  if (!pDragSource || draggingSession != &session)
    return;
  // A source that already belongs to another session keeps it.
  if (!pDragSource->Session() || pDragSource->Session() == &session)
    pDragSource->ClearSession();
  resetDraggingSession();
}

// The drop callbacks below ask this first, which also covers a null pDropTarget. A drag with no
// source object comes from another program: it passes when the target's format is kFlavorFiles and
// is refused otherwise.
bool LCocoaOutlineViewManager::dropTargetTakes(const appkit::DraggingInfo& info) const {
  // Drags from other programs only reach a target that takes files.
  return pDropTarget && (info.GetDraggingSource() || pDropTarget->Format() == kFlavorFiles);
}

appkit::DragOperation LCocoaOutlineViewManager::DraggingEntered(appkit::OutlineView& /*view*/,
                                                                appkit::DraggingInfo& info) {
  if (!dropTargetTakes(info))
    return appkit::kDragOperationNone;
  return pDropTarget->CheckDrag(info) ? appkit::kDragOperationCopy : appkit::kDragOperationNone;
}

appkit::DragOperation LCocoaOutlineViewManager::DraggingUpdated(appkit::OutlineView& /*view*/,
                                                                appkit::DraggingInfo& info) {
  if (!dropTargetTakes(info))
    return appkit::kDragOperationNone;
  pDropTarget->OnDragOver(pDropTarget->GetDropPoint(info));
  return appkit::kDragOperationCopy;
}

void LCocoaOutlineViewManager::DraggingExited(appkit::OutlineView& /*view*/,
                                              appkit::DraggingInfo& info) {
  if (!dropTargetTakes(info))
    return;
  pDropTarget->OnDragLeave();
  pDropTarget->Reset();
}

// Only resets the target; OnDragLeave is sent when the drag exits the view.
void LCocoaOutlineViewManager::DraggingEnded(appkit::OutlineView& /*view*/,
                                             appkit::DraggingInfo& info) {
  if (dropTargetTakes(info))
    pDropTarget->Reset();
}

bool LCocoaOutlineViewManager::PrepareForDragOperation(appkit::OutlineView& /*view*/,
                                                       appkit::DraggingInfo& info) {
  return dropTargetTakes(info);
}

bool LCocoaOutlineViewManager::PerformDragOperation(appkit::OutlineView& /*view*/,
                                                    appkit::DraggingInfo& info) {
  if (!dropTargetTakes(info))
    return false;
  return pDropTarget->PerformDrop(info, outlineView_);
}
