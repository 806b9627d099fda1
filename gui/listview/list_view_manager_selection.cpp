// LCocoaListViewManager: selection changes, the walk over the selected rows and deleting rows
// during it.

#include "gui/commands/command_delivery.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_manager.h"
#include "platform/appkit/tree_node.h"

void LCocoaListViewManager::SelectionDidChange(appkit::OutlineView& view) {
  LCocoaOutlineViewManager::SelectionDidChange(view);
  if (listView_)
    listView_->layoutBackgroundImage();
}

LCocoaListViewManager::NodeArray LCocoaListViewManager::createSelectedRowsArray() const {
  return selectedNodes();
}

// Ends a walk that began with createSelectedRowsArray. The received flag is used up on the first
// call, so a second call sends nothing. Nodes are compared, not row numbers: a selected row that
// only moved up does not count as a change, while a selection that lost a row does.
void LCocoaListViewManager::endSelectedRowsIteration(const NodeArray& selectedRows) {
  if (!bReceivedSelectionChangeNotification)
    return;
  bReceivedSelectionChangeNotification = false;
  if (selectedRows.empty() || !listView_)
    return;
  const NodeArray now = selectedNodes();
  if (!now.empty() && now != selectedRows)
    SendCommand(*listView_, static_cast<uint32_t>(_selectionChangeCommand), 0, pWindow);
}

void LCocoaListViewManager::deleteRowUsingIterator(const LVIterator& iterator,
                                                   const NodeArray* selectedRows) {
  if (!iterator.listView || iterator.row < 0 || !listView_)
    return;
  endRowEditing();
  // With an array this is a position in that array, not a table row, so rows already deleted in
  // the same walk do not shift it.
  const auto at = static_cast<size_t>(iterator.row);
  std::shared_ptr<appkit::TreeNode> node;
  if (selectedRows) {
    if (at >= selectedRows->size())
      return;
    node = (*selectedRows)[at];
  } else {
    if (at >= rootNode->ChildNodes().size())
      return;
    node = rootNode->ChildNodes()[at];
  }
  appkit::TreeNode* parent = node ? node->ParentNode() : nullptr;
  if (!rowModelOf(node.get()) || !parent)
    return;
  // Set only during a walk, where the deselecting, removing and reselecting below are steps of one
  // deletion. It is cleared again before the reload.
  if (selectedRows)
    bIgnoreSelectionChangeNotification = true;
  const int index = parent->IndexOfChild(node.get());
  // The other selected rows keep their selection, those below the deleted one a row higher.
  appkit::IndexSet remaining;
  // With rows 1 and 3 selected, deleting row 1 leaves {2}. This is worked out before the removal,
  // while the row numbers still match index.
  for (int row : listView_->SelectedRowIndexes())
    if (row != index)
      remaining.insert(row > index ? row - 1 : row);
  listView_->DeselectRow(index);
  listView_->RemoveItemsAtIndexes({index}, parent == rootNode.get() ? nullptr : parent,
                                  appkit::kTableViewAnimationSlideUp);
  listView_->SelectRowIndexes(remaining, false);
  parent->RemoveChildAtIndex(static_cast<size_t>(index));
  bIgnoreSelectionChangeNotification = false;
  reloadAndRestoreSelections();
}
