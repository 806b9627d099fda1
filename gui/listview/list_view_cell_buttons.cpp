/*
 * Handles presses on the controls inside list cells. The check box is its own action target and
 * passes a click on to its row and then the manager. The clickable button pulls mouse events from
 * the application queue until the press is released, leaves the button or times out. A press given
 * to the next responder is remembered, so that its later drags and release go the same way.
 */
#include "gui/listview/list_view_cell_buttons.h"

#include <optional>

#include "gui/listview/list_view_manager.h"
#include "gui/outline/outline_view_row_model.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"

namespace {

constexpr std::string_view kCheckboxClickAction = "handleCheckboxClick";
// A press whose release never comes (a lost grab) stops being tracked after this long.
constexpr int64_t kTrackingWaitMs = 60000;

}  // namespace

// --- LCocoaListViewCheckButton

LCocoaListViewCheckButton::LCocoaListViewCheckButton(const gfx::Rect& frame, LMacWindow* llibWindow)
    : LCocoaButtonImpl(frame, llibWindow) {
  setTypeCheckBox();
  SetTitle("");
  SetTarget(this);
  SetAction(std::string(kCheckboxClickAction));
}

void LCocoaListViewCheckButton::handleCheckboxClick() {
  // The row is updated before the manager is told, so the manager finds the new state there. Any
  // state other than on is stored as unchecked.
  if (_row)
    _row->setCheckboxState(State() == appkit::kOnState);
  if (_listViewManager)
    _listViewManager->handleCheckboxClick();
}

bool LCocoaListViewCheckButton::RespondsToAction(std::string_view action) const {
  return action == kCheckboxClickAction || LCocoaButtonImpl::RespondsToAction(action);
}

void LCocoaListViewCheckButton::PerformAction(std::string_view action, appkit::Responder* sender) {
  if (action == kCheckboxClickAction)
    handleCheckboxClick();
  else
    LCocoaButtonImpl::PerformAction(action, sender);
}

// --- LCocoaListViewClickableButton

void LCocoaListViewClickableButton::MouseDown(const appkit::Event& event) {
  // The action or the next responder may remove this cell, so the button is kept alive until the
  // method returns.
  std::shared_ptr<appkit::View> hold = shared_from_this();
  passedOn_ = false;
  if (event.ModifierFlags() & (appkit::kShiftModifier | appkit::kCommandModifier)) {
    passOn(event);
    return;
  }
  appkit::Application& app = appkit::Application::Shared();
  const appkit::EventMask mask = appkit::kLeftMouseUpMask | appkit::kLeftMouseDraggedMask;
  // The wait starts anew with each event; when it runs out, the loop ends without sending the
  // action.
  while (std::optional<appkit::Event> next = app.NextEventMatchingMask(mask, kTrackingWaitMs,
                                                                       /*dequeue=*/true)) {
    if (next->Type() == appkit::EventType::kLeftMouseUp) {
      (void)app.SendAction(Action(), Target(), this);
      return;
    }
    const gfx::Point at = ConvertPointFromView(next->LocationInWindow(), nullptr);
    if (!Bounds().ContainsMouse(at, IsFlipped())) {
      // Dragged out: the list takes the press (a row drag or a selection may follow).
      passOn(event);
      // This drag was already taken off the queue, so it has to be delivered by hand, after the
      // press it belongs to.
      if (passedOn_)
        NextResponder()->MouseDragged(*next);
      return;
    }
  }
}

void LCocoaListViewClickableButton::passOn(const appkit::Event& press) {
  appkit::Responder* next = NextResponder();
  if (!next)
    return;
  // Set before the call, so that events reaching the button while the next responder handles the
  // press are forwarded too.
  passedOn_ = true;
  next->MouseDown(press);
}

void LCocoaListViewClickableButton::MouseDragged(const appkit::Event& event) {
  // The rest of a press that was handed on follows it.
  if (appkit::Responder* next = passedOn_ ? NextResponder() : nullptr)
    next->MouseDragged(event);
}

void LCocoaListViewClickableButton::MouseUp(const appkit::Event& event) {
  appkit::Responder* next = passedOn_ ? NextResponder() : nullptr;
  // Cleared before forwarding, so no member is touched after a call that might release the button.
  passedOn_ = false;
  if (next)
    next->MouseUp(event);
}
