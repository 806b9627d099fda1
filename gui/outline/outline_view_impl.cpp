/*
 * Implements the outline view's own behaviour on top of the platform's: counted redraw suspension,
 * scrolling by rows, key handling and the focus command. Row lookup and the reload after an
 * enabled change go to the manager, which may be absent, so each use of it is guarded.
 */
#include "gui/outline/outline_view_impl.h"

#include "gui/commands/command_delivery.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_text_field.h"
#include "platform/appkit/event.h"
#include "platform/appkit/main_thread.h"

const LAssociationKey kOutlineViewFocusKey{"outline view focus command"};

LCocoaOutlineViewImpl::LCocoaOutlineViewImpl(const gfx::Rect& frame, LMacWindow* llibWindow)
    : appkit::OutlineView(frame), pWindow(llibWindow) {
  APPKIT_CHECK_MAIN_THREAD();
}

LCocoaOutlineViewImpl::~LCocoaOutlineViewImpl() {
  // The manager may outlive the view, so it is told to drop its pointer. A manager that goes first
  // has already set manager_ to null.
  if (manager_)
    manager_->outlineViewWillGo();
}

void LCocoaOutlineViewImpl::beginUpdates() {
  // Tested before the increment, so begin, begin, end, end opens and closes the table's group once
  // each.
  if (nBeginUpdatesCntr == 0)
    tableBeginUpdates();
  ++nBeginUpdatesCntr;
}

void LCocoaOutlineViewImpl::endUpdates() {
  if (nBeginUpdatesCntr == 0) {
    tableEndUpdates();
    return;
  }
  if (--nBeginUpdatesCntr == 0)
    tableEndUpdates();
}

void LCocoaOutlineViewImpl::runBlockEvenIfSuspended(const std::function<void()>& block) {
  if (!isRedrawSuspended()) {
    block();
    return;
  }
  // However deep the nesting, the table has just one group open, so one end and one begin are
  // enough. The counter is left alone: isRedrawSuspended still answers true inside the block, and
  // balanced begin and end calls made there do not reach the table.
  tableEndUpdates();
  block();
  tableBeginUpdates();
}

int LCocoaOutlineViewImpl::firstSelectedRow() const {
  const appkit::IndexSet& selected = SelectedRowIndexes();
  return selected.empty() ? -1 : *selected.begin();
}

void LCocoaOutlineViewImpl::scrollByOneRow(bool down) {
  const gfx::Point origin = VisibleRect().origin;
  const double step = down ? RowHeight() : -RowHeight();
  ScrollPoint(gfx::Point{origin.x, origin.y + step});
}

void LCocoaOutlineViewImpl::scrollToRow(int row) {
  ScrollPoint(gfx::Point{0, row * RowHeight()});
}

LCocoaOutlineViewTextField* LCocoaOutlineViewImpl::getTextFieldForCellView(appkit::View* view) {
  if (!view)
    return nullptr;
  if (LCocoaOutlineViewTextField* field = AsOutlineViewTextField(view))
    return field;
  // Only direct subviews are searched; a text field nested deeper is not found.
  for (const std::shared_ptr<appkit::View>& subview : view->Subviews())
    if (LCocoaOutlineViewTextField* field = AsOutlineViewTextField(subview.get()))
      return field;
  return nullptr;
}

appkit::TreeNode* LCocoaOutlineViewImpl::ItemAtRow(int row) {
  return manager_ ? manager_->treeNodeOfRow(row, nullptr) : nullptr;
}

bool LCocoaOutlineViewImpl::CanDragRowsWithIndexes(const appkit::IndexSet& /*rows*/,
                                                   gfx::Point /*point*/) {
  return NumberOfSelectedRows() > 0;
}

void LCocoaOutlineViewImpl::KeyDown(const appkit::Event& event) {
  if ((event.ModifierFlags() & appkit::kDeviceIndependentModifierMask) == 0) {
    appkit::OutlineView::KeyDown(event);
    return;
  }
  // A key combination never jumps to a row by its letter.
  SetAllowsTypeSelect(false);
  appkit::OutlineView::KeyDown(event);
  SetAllowsTypeSelect(true);
}

bool LCocoaOutlineViewImpl::BecomeFirstResponder() {
  const bool accepted = appkit::OutlineView::BecomeFirstResponder();
  // Sent only once the base class has accepted the focus, so a refused focus causes no command.
  if (accepted)
    SendCommandWithKey(*this, &kOutlineViewFocusKey, pWindow);
  return accepted;
}

void LCocoaOutlineViewImpl::SetEnabled(bool enabled) {
  appkit::OutlineView::SetEnabled(enabled);
  // Only editable views pay for the reload, which goes through the manager so that the selection
  // survives it.
  if (_editable && NumberOfRows() > 0 && manager_)
    manager_->reloadAndRestoreSelections();
}
