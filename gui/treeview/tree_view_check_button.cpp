/*
 * Makes a check box its own click target, so that a click runs handleCheckboxClick, which updates
 * the row model and then the manager.
 */
#include "gui/treeview/tree_view_check_button.h"

#include <cstring>

#include "gui/outline/outline_view_row_model.h"
#include "gui/treeview/tree_view_manager.h"
#include "platform/appkit/control_state.h"

namespace {

constexpr char kCheckboxClickAction[] = "handleCheckboxClick";

}  // namespace

LCocoaTreeViewCheckButton::LCocoaTreeViewCheckButton(const gfx::Rect& rect, LMacWindow* llibWindow)
    : LCocoaButtonImpl(rect, llibWindow) {
  setTypeCheckBox();
  setText("");
  SetTarget(this);
  SetAction(kCheckboxClickAction);
}

// The row is updated first, so that the manager finds the new state there. Either pointer may be
// null, and its step is then skipped.
void LCocoaTreeViewCheckButton::handleCheckboxClick() {
  if (_row)
    _row->setCheckboxState(State() == appkit::kOnState);
  if (_treeViewManager)
    _treeViewManager->handleCheckboxClick();
}

bool LCocoaTreeViewCheckButton::RespondsToAction(std::string_view action) const {
  return action == kCheckboxClickAction || LCocoaButtonImpl::RespondsToAction(action);
}

void LCocoaTreeViewCheckButton::PerformAction(std::string_view action, appkit::Responder* sender) {
  if (action == kCheckboxClickAction)
    handleCheckboxClick();
  else
    LCocoaButtonImpl::PerformAction(action, sender);
}

// The name must match exactly, so a subclass reporting another ClassName gives null.
LCocoaTreeViewCheckButton* AsTreeViewCheckButton(appkit::View* view) {
  if (!view || std::strcmp(view->ClassName(), "LCocoaTreeViewCheckButton") != 0)
    return nullptr;
  return static_cast<LCocoaTreeViewCheckButton*>(view->AsControl());
}
