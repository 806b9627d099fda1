// LCocoaTreeViewManager: selection with the selected images, expansion, cells with check boxes,
// label edits and drags.

#include <vector>

#include "gui/commands/command_delivery.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/treeview/tree_view_check_button.h"
#include "gui/treeview/tree_view_handlers.h"
#include "gui/treeview/tree_view_impl.h"
#include "gui/treeview/tree_view_manager.h"
#include "gui/treeview/tree_view_row_model.h"
#include "platform/appkit/control_state.h"
#include "platform/appkit/tree_node.h"

namespace {

// The check box's size in a cell, and how far the cell's other views move right to make room.
constexpr double kCheckBoxWidth = 14;
constexpr double kCheckBoxHeight = 16;
// Since the box is 14 wide, a view that began at the cell's left edge ends up 6 to the right of
// it.
constexpr double kCheckBoxShift = 20;

// Looks at the cell's direct subviews only. Null tells ViewForTableColumn that the cell has not
// been given a box yet.
LCocoaTreeViewCheckButton* FindCheckButton(appkit::View& cell) {
  for (const std::shared_ptr<appkit::View>& subview : cell.Subviews())
    if (LCocoaTreeViewCheckButton* button = AsTreeViewCheckButton(subview.get()))
      return button;
  return nullptr;
}

}  // namespace

// With several rows selected only the first one counts. Null means no view or no selection.
appkit::TreeNode* LCocoaTreeViewManager::getSelectedItem() const {
  const int row = _treeView ? _treeView->firstSelectedRow() : -1;
  return row >= 0 ? _treeView->ItemAtRow(row) : nullptr;
}

// Null clears the selection, while an item without a row model, or one that still has no row after
// the expansion, leaves it as it was.
void LCocoaTreeViewManager::selectItem(appkit::TreeNode* item) {
  if (!_treeView)
    return;
  if (!item) {
    _treeView->DeselectAll();
    return;
  }
  if (!rowModelOf(item))
    return;
  // This has to come before RowForItem: an item under a collapsed parent has no row, and the
  // selection would be given up below.
  expandAncestors(item);
  const int row = _treeView->RowForItem(item);
  if (row < 0)
    return;
  _treeView->DeselectAll();
  _treeView->SelectRowIndexes({row}, false);
  _treeView->ScrollRowToVisible(row);
}

void LCocoaTreeViewManager::SelectionDidChange(appkit::OutlineView& view) {
  // Keeps this manager alive to the end of the method, even if the base call leads to its last
  // owner letting go. The view is tested only afterwards, as it may be gone by then too.
  std::shared_ptr<LCocoaOutlineViewManager> hold = shared_from_this();
  LCocoaOutlineViewManager::SelectionDidChange(view);
  if (!_treeView)
    return;
  // The rows that left the selection and those in it now draw again, each with the image of its
  // state.
  const appkit::IndexSet now = _treeView->SelectedRowIndexes();
  // With rows 1 and 2 selected before and 2 and 5 now, rows 1, 2 and 5 are redrawn. The old set is
  // replaced only after the loops, which still need it.
  appkit::IndexSet redraw = now;
  for (int row : _selectedIndexes)
    if (!now.count(row))
      redraw.insert(row);
  for (int row : redraw)
    reloadCellPreservingFocusAtRow(row, 0);
  _selectedIndexes = now;
}

void LCocoaTreeViewManager::expandTreeRoot() {
  expandItem(getRoot());
}

void LCocoaTreeViewManager::expandItem(appkit::TreeNode* item) {
  if (_treeView && item)
    _treeView->ExpandItem(item);
}

void LCocoaTreeViewManager::collapseItem(appkit::TreeNode* item) {
  if (_treeView && item)
    _treeView->CollapseItem(item);
}

// Opens what encloses the item, not the item itself. The walk stops below rootNode, so a direct
// child of the root expands nothing.
void LCocoaTreeViewManager::expandAncestors(appkit::TreeNode* item) {
  std::vector<appkit::TreeNode*> ancestors;
  for (appkit::TreeNode* p = item ? item->ParentNode() : nullptr; p && p != rootNode.get();
       p = p->ParentNode())
    ancestors.push_back(p);
  // The list was gathered from the inside out, so it is run backwards: for A > B > item it holds
  // B, A and expands A, then B. Each node thus has its row by the time it is expanded.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    expandItem(*it);
}

// Unlike selectItem, this leaves the selection alone.
void LCocoaTreeViewManager::ensureVisible(appkit::TreeNode* item) {
  expandAncestors(item);
  const int row = _treeView && item ? _treeView->RowForItem(item) : -1;
  if (row >= 0)
    _treeView->ScrollRowToVisible(row);
}

bool LCocoaTreeViewManager::IsItemExpandable(appkit::OutlineView& /*view*/,
                                             appkit::TreeNode* item) {
  return item && !item->IsLeaf();
}

// The base class supplies the cell, new or reused. This adds or refreshes the check box when the
// tree has them, then matches the cell's enabled state to the tree's.
std::shared_ptr<appkit::View> LCocoaTreeViewManager::ViewForTableColumn(appkit::OutlineView& view,
                                                                        appkit::TableColumn* column,
                                                                        appkit::TreeNode* item) {
  std::shared_ptr<appkit::View> cell =
      LCocoaOutlineViewManager::ViewForTableColumn(view, column, item);
  if (!cell || !_treeView)
    return cell;
  LCocoaOutlineViewRowModel* row = rowModelOf(item);
  if (_treeView->hasCheckboxes() && row) {
    if (LCocoaTreeViewCheckButton* button = FindCheckButton(*cell)) {
      // A reused cell may have shown another row: the box takes this row and its state.
      button->setRow(row);
      button->SetState(row->checkboxState() ? appkit::kOnState : appkit::kOffState);
      button->SetHidden(!row->showCheckBox());
    } else {
      auto made = std::make_shared<LCocoaTreeViewCheckButton>(
          gfx::Rect(cell->Bounds().origin, gfx::Size{kCheckBoxWidth, kCheckBoxHeight}), pWindow);
      made->setRow(row);
      made->setTreeViewManager(this);
      if (row->checkboxState())
        made->SetState(appkit::kOnState);
      // A row that shows no box still gets a hidden one, so the cell can serve a row that does
      // later on, and its text lines up with the other rows.
      made->SetHidden(!row->showCheckBox());
      // Runs only when the box is first made: a view at x = 2 moves to 22 and stays there on
      // reuse, where a second pass would push it to 42. The box is added after the loop so that it
      // is not shifted itself.
      for (const std::shared_ptr<appkit::View>& subview : cell->Subviews()) {
        const gfx::Point origin = subview->Frame().origin;
        subview->SetFrameOrigin(gfx::Point{origin.x + kCheckBoxShift, origin.y});
      }
      cell->AddSubview(made);
    }
  }
  if (appkit::Control* control = cell->AsControl())
    control->SetEnabled(_treeView->IsEnabled());
  return cell;
}

appkit::Button* LCocoaTreeViewManager::checkButtonOfRow(int row) const {
  if (row < 0 || !_treeView || _treeView->NumberOfColumns() == 0)
    return nullptr;
  // The final true asks for the cell to be made if the row has none at the moment, as in AppKit.
  appkit::View* cell = _treeView->ViewAtColumnRow(0, row, true);
  if (!cell)
    return nullptr;
  for (const std::shared_ptr<appkit::View>& subview : cell->Subviews())
    if (appkit::Control* control = subview->AsControl())
      if (appkit::Button* button = control->AsButton())
        return button;
  return nullptr;
}

// Sets the state from code and sends no command itself, unlike handleCheckboxClick. A row without
// a button is ignored.
void LCocoaTreeViewManager::changeCheckState(int row, bool check) {
  appkit::Button* button = checkButtonOfRow(row);
  if (!button)
    return;
  button->SetState(check ? appkit::kOnState : appkit::kOffState);
  // The row keeps the state, so that the cell shows it again when it is made anew.
  if (LCocoaTreeViewCheckButton* treeButton = AsTreeViewCheckButton(button))
    if (treeButton->row())
      treeButton->row()->setCheckboxState(check);
}

// Reads the button, not the row model. A hidden box counts by its state as well, and a row without
// a button is unchecked.
bool LCocoaTreeViewManager::isRowChecked(int row) const {
  const appkit::Button* button = checkButtonOfRow(row);
  return button && button->State() == appkit::kOnState;
}

// The command does not say which row was clicked.
void LCocoaTreeViewManager::handleCheckboxClick() {
  if (_treeView)
    SendCommand(*_treeView, static_cast<uint32_t>(_checkStateChangeCommand), 0, pWindow);
}

void LCocoaTreeViewManager::handleEndEditing(LCocoaOutlineViewTextField* field) {
  if (!pEditHandler || !field || !_treeView)
    return;
  // The shared pointer keeps the node alive while the handler runs, even if the handler removes it
  // from the tree. An edit whose node no longer has a row is dropped.
  const std::shared_ptr<appkit::TreeNode> node = field->rowNode();
  if (!node || _treeView->RowForItem(node.get()) < 0)
    return;
  pEditHandler->OnLabelEdited(static_cast<int>(_treeView->Tag()), node.get(),
                              field->StringValue().c_str());
}

// Null means that the item cannot be dragged, so without a drag handler no row can be.
std::shared_ptr<appkit::PasteboardItem> LCocoaTreeViewManager::PasteboardWriterForItem(
    appkit::OutlineView& /*view*/,
    appkit::TreeNode* item) {
  const LCocoaOutlineViewRowModel* row = rowModelOf(item);
  if (!pDragHandler || !row)
    return nullptr;
  return row->pasteboardWriter(nszColumn0ID);
}
