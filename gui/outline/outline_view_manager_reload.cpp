// LCocoaOutlineViewManager: reloads that keep the selection, the deferred reload, sorting and
// the end of cell editing.

#include "gui/binding/view_binding.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/table_row_view.h"
#include "platform/appkit/tree_node.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

// A null first responder takes the focus from whatever field is being edited, which ends the edit.
// A view outside a window has no focus to clear.
void ClearFirstResponder(appkit::View& view) {
  if (appkit::Window* window = view.GetWindow())
    (void)window->MakeFirstResponder(nullptr);
}

}  // namespace

void LCocoaOutlineViewManager::reloadAndRestoreSelections() {
  reloadAndRestoreGivenSelections(std::nullopt);
}

void LCocoaOutlineViewManager::reloadAndRestoreGivenSelections(
    const std::optional<NodeArray>& nodes) {
  if (!outlineView_)
    return;
  // The flag stays set over both the reload and the reselection, and is cleared only when the old
  // selection is back.
  bIgnoreSelectionChangeNotification = true;
  // The nodes the view shows selected, held: the reload may drop the view's references to nodes
  // that left the tree.
  NodeArray selected;
  for (int row : outlineView_->SelectedRowIndexes())
    if (appkit::TreeNode* node = outlineView_->shownItemAtRow(row))
      selected.push_back(node->shared_from_this());
  // The edit has to end while its cell still exists, before the reload can replace it.
  endRowEditing();
  outlineView_->ReloadData();
  if (!selected.empty() || (nodes && !nodes->empty())) {
    // The table keeps selected row numbers over a reload; the selection stays with its nodes
    // instead, and the listed nodes' rows are added to it.
    appkit::IndexSet rows;
    // Without a given list the second entry repeats the first, which changes nothing because the
    // rows go into a set. With b at row 1 selected and d at row 3 given, the result is {1, 3}.
    const NodeArray* lists[] = {&selected, nodes ? &*nodes : &selected};
    for (const NodeArray* nodeList : lists)
      for (const std::shared_ptr<appkit::TreeNode>& node : *nodeList) {
        // Rows are looked up after the reload, so a node that moved from row 3 to row 2 is
        // selected at 2. A node that no longer has a row is dropped.
        const int row = outlineView_->RowForItem(node.get());
        if (row >= 0)
          rows.insert(row);
      }
    outlineView_->SelectRowIndexes(rows, false);
  }
  bIgnoreSelectionChangeNotification = false;
  outlineView_->SetNeedsDisplay(true);
}

// Several requests before the run loop gets to the task cost one reload. The latest given list
// wins and a request without one leaves the queued list alone: {x}, then nullopt, then {y} reloads
// once with {y}.
void LCocoaOutlineViewManager::queueReloadAndRestoreSelections(
    const std::optional<NodeArray>& nodes) {
  if (nodes && nodes != arrSelectedRowsQueued)
    arrSelectedRowsQueued = nodes;
  if (bReloadQueued)
    return;
  bReloadQueued = true;
  // Weak, so a waiting task does not keep the manager alive; the task does nothing if the manager
  // is gone.
  std::weak_ptr<LCocoaOutlineViewManager> weakSelf = weak_from_this();
  std::shared_ptr<LCocoaWindowContentView> windowView =
      pWindow ? pWindow->ViewForPosting() : nullptr;
  // A raw pointer that may outlive its window, so the task compares it with the held view's
  // current window before reading through it.
  LMacWindow* window = pWindow;
  runloop::Main().Post([weakSelf, windowView, window] {
    std::shared_ptr<LCocoaOutlineViewManager> self = weakSelf.lock();
    // bReloadQueued is already false if ReloadAndRestoreSelectionsNow did the work first, and the
    // task then has nothing left to do.
    if (!self || !self->bReloadQueued || !self->bAsyncValid)
      return;
    self->reloadAndRestoreGivenSelections(self->arrSelectedRowsQueued);
    self->bReloadQueued = false;
    self->arrSelectedRowsQueued.reset();
    // The window is refreshed only while its view is still its own and shown in a window.
    if (windowView && WindowOfView(windowView.get()) == window &&
        IsViewAttached(windowView.get()) && !window->closing)
      window->UpdateUI();
  });
}

void LCocoaOutlineViewManager::ReloadAndRestoreSelectionsNow(bool onlyIfQueued) {
  if (onlyIfQueued && !bReloadQueued)
    return;
  // Cleared before the reload so that the task already posted returns without reloading again.
  bReloadQueued = false;
  reloadAndRestoreGivenSelections(arrSelectedRowsQueued);
}

void LCocoaOutlineViewManager::sortRows() {
  if (!outlineView_)
    return;
  // Emptying the descriptors first makes the second call a change even if the view already has
  // arrSortDesc. SortDescriptorsDidChange returns early for the empty step.
  outlineView_->SetSortDescriptors({});
  outlineView_->SetSortDescriptors(arrSortDesc);
}

void LCocoaOutlineViewManager::SortDescriptorsDidChange(
    appkit::OutlineView& /*view*/,
    const appkit::SortDescriptors& /*oldDescriptors*/) {
  if (!outlineView_ || !outlineView_->sortableHeader() ||
      outlineView_->GetSortDescriptors().empty())
    return;
  endRowEditing();
  // Only the leading descriptor counts. It is stored in arrSortDesc, from where sortRows can apply
  // it again.
  const appkit::SortDescriptor first = outlineView_->GetSortDescriptors().front();
  arrSortDesc = {first};
  // Taken as nodes before the sort, because the sort gives the same nodes other row numbers.
  const NodeArray selected = selectedNodes();
  rootNode->SortWithSortDescriptors({first}, true);
  if (selected.empty())
    outlineView_->ReloadData();
  else
    reloadAndRestoreGivenSelections(selected);
}

void LCocoaOutlineViewManager::endRowEditing() {
  if (outlineView_ && outlineView_->editable() && FirstResponderViewIn(outlineView_))
    ClearFirstResponder(*outlineView_);
}

void LCocoaOutlineViewManager::endRowEditing(int row) {
  if (!outlineView_ || row >= outlineView_->NumberOfRows())
    return;
  // Passing false avoids making a row view just to look for focus: a row without a view cannot
  // contain the focused field.
  appkit::TableRowView* rowView = outlineView_->RowViewAtRow(row, false);
  if (rowView && FirstResponderViewIn(rowView))
    ClearFirstResponder(*outlineView_);
}

void LCocoaOutlineViewManager::reloadCellPreservingFocusAtRow(int row, int column) {
  if (!outlineView_)
    return;
  std::shared_ptr<appkit::View> focused;  // the edited cell's text field, held over the reload
  int focusedColumn = -1;
  if (outlineView_->editable()) {
    appkit::View* first = FirstResponderViewIn(outlineView_);
    focusedColumn = first ? outlineView_->ColumnForView(first) : -1;
    // An edit in another row is not touched; the cell is then simply reloaded.
    if (first && outlineView_->RowForView(first) == row && focusedColumn >= 0) {
      if (LCocoaOutlineViewTextField* field = LCocoaOutlineViewImpl::getTextFieldForCellView(
              outlineView_->ViewAtColumnRow(focusedColumn, row, false))) {
        // Observation stops before the reload so that losing the old cell is not reported as the
        // end of the edit.
        field->removeObservations();
        focused = field->shared_from_this();
      }
    }
  }
  outlineView_->ReloadDataForRowIndexes({row}, {column});
  if (!focused)
    return;
  observeEditing(*static_cast<LCocoaOutlineViewTextField*>(focused.get()));
  // Looked up again since the reload may have replaced the cell, and made if needed. It uses
  // focusedColumn, as the focus may be in a different column from the reloaded one.
  LCocoaOutlineViewTextField* field = LCocoaOutlineViewImpl::getTextFieldForCellView(
      outlineView_->ViewAtColumnRow(focusedColumn, row, true));
  appkit::Window* window = outlineView_->GetWindow();
  if (field && window)
    (void)window->MakeFirstResponder(field);
}
