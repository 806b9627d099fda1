/*
 * Makes the scroll bar the target of its own scroller action and passes that action on to the
 * window as a command.
 */
#include "gui/sliders/scroll_bar_impl.h"

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"

namespace {

constexpr char kScrolledAction[] = "scrollBarChanged:";

}  // namespace

LCocoaScrollBarImpl::LCocoaScrollBarImpl(const gfx::Rect& rect, LMacWindow* window)
    : appkit::Scroller(rect), pWindow(window) {}

void LCocoaScrollBarImpl::setID(int id) {
  SetTag(id);
  // Before this call the class has set neither action nor target, so an ID is needed for scrolling
  // to be reported.
  SetAction(kScrolledAction);
  SetTarget(this);
}

void LCocoaScrollBarImpl::scrollBarChanged() {
  SendCommandWithKey(*this, &kScrollKey, pWindow);
}

bool LCocoaScrollBarImpl::RespondsToAction(std::string_view action) const {
  return action == kScrolledAction;
}

void LCocoaScrollBarImpl::PerformAction(std::string_view action, appkit::Responder* /*sender*/) {
  if (action == kScrolledAction)
    scrollBarChanged();
}
