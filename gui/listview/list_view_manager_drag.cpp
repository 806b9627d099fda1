// LCocoaListViewManager: rows dragged out of the list reported to the caller's drag handler
// (start, moves, the drop row and the end point); without one the outline manager's drag handling
// runs.

#include <cmath>

#include "gui/dragdrop/drag_source.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/listview/list_view_manager.h"
#include "gui/outline/outline_view_row_model.h"
#include "platform/appkit/tree_node.h"
#include "platform/appkit/window.h"

namespace {

// Cuts toward zero, so 12.9 gives 12 and -0.5 gives 0, where rounding down would give -1. The
// handler takes whole pixels.
int Truncated(double value) {
  return static_cast<int>(std::trunc(value));
}

}  // namespace

std::shared_ptr<appkit::PasteboardItem> LCocoaListViewManager::PasteboardWriterForItem(
    appkit::OutlineView& view,
    appkit::TreeNode* item) {
  if (!pDragHandler)
    return LCocoaOutlineViewManager::PasteboardWriterForItem(view, item);
  // Only the first column's content goes to the pasteboard, whichever column the drag began in; an
  // item without a row model yields null.
  const LCocoaOutlineViewRowModel* row = rowModelOf(item);
  return row ? row->pasteboardWriter(nszColumn0ID) : nullptr;
}

void LCocoaListViewManager::DraggingSessionWillBegin(appkit::OutlineView& view,
                                                     appkit::DraggingSession& session,
                                                     gfx::Point screenPoint,
                                                     const std::vector<appkit::TreeNode*>& items) {
  // The list's tag is the control id in each handler call, so a missing list also falls back to
  // the base class.
  if (!pDragHandler || !listView_) {
    LCocoaOutlineViewManager::DraggingSessionWillBegin(view, session, screenPoint, items);
    return;
  }
  draggedNodes.clear();
  // Shared ownership keeps each dragged node alive while draggedNodes holds it, even if its row
  // leaves the list during the drag.
  for (appkit::TreeNode* item : items)
    draggedNodes.push_back(item->shared_from_this());
  // The later callbacks compare this address with their own session and hand a session that did
  // not start here to the base class.
  draggingSession = &session;
  pDragHandler->OnDragStart(listView_->Tag());
  appkit::IndexSet rows;
  // Row numbers are looked up after OnDragStart, so they reflect what the handler did to the rows;
  // a node that no longer has a row is left out.
  for (appkit::TreeNode* item : items) {
    if (const int row = indexOfNode(item); row >= 0)
      rows.insert(row);
  }
  // Passing false replaces the selection with the dragged rows instead of extending it.
  listView_->SelectRowIndexes(rows, false);
}

void LCocoaListViewManager::DraggingSessionMoved(appkit::OutlineView& view,
                                                 appkit::DraggingSession& session,
                                                 gfx::Point screenPoint) {
  if (!pDragHandler || !listView_ || draggingSession != &session) {
    LCocoaOutlineViewManager::DraggingSessionMoved(view, session, screenPoint);
    return;
  }
  const gfx::Point pixels = screenPointsToWindowPixels(screenPoint);
  pDragHandler->OnDragMove(listView_->Tag(), Truncated(pixels.x), Truncated(pixels.y));
}

void LCocoaListViewManager::DraggingSessionEnded(appkit::OutlineView& view,
                                                 appkit::DraggingSession& session,
                                                 gfx::Point screenPoint,
                                                 appkit::DragOperation operation) {
  // The window is needed to turn the screen point into list coordinates.
  appkit::Window* window = listView_ ? listView_->GetWindow() : nullptr;
  if (!pDragHandler || !window || draggingSession != &session) {
    LCocoaOutlineViewManager::DraggingSessionEnded(view, session, screenPoint, operation);
    return;
  }
  // Converts in two steps, screen to window and then window to list; a null source view stands for
  // window coordinates.
  const gfx::Point inList =
      listView_->ConvertPointFromView(window->ConvertPointFromScreen(screenPoint), nullptr);
  int dropRow = listView_->RowAtPoint(inList);
  // A point on no row still gets a drop row: with 5 rows, y = 400 under the last one gives 5, one
  // past the end, and y = -3 gives 0.
  if (dropRow < 0)
    dropRow = inList.y >= 0 ? static_cast<int>(rowCount()) : 0;  // below the rows, or above
  // Read once, so OnDrop and OnDragEnd report the same id whatever the handler does in between.
  const int controlId = listView_->Tag();
  pDragHandler->OnDrop(controlId, dropRow);
  const gfx::Point pixels = screenPointsToWindowPixels(screenPoint);
  pDragHandler->OnDragEnd(controlId, Truncated(pixels.x), Truncated(pixels.y));
  // The source is cleared if it holds no session or this one; a source already tied to another
  // session keeps it.
  if (LDragSource* source = pDragHandler->dragSource;
      source && (!source->Session() || source->Session() == &session))
    source->ClearSession();
  resetDraggingSession();
}
