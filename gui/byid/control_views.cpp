/*
 * Switches a control's view on or off, or shows and hides it, asking for a redraw after each
 * change.
 */
#include "gui/byid/control_views.h"

#include "gui/controls/button_impl.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"

namespace {

void RedrawWithSubviews(appkit::View* view) {
  view->SetNeedsDisplay(true);
  for (const auto& subview : view->Subviews())
    RedrawWithSubviews(subview.get());
}

}  // namespace

void EnableControlView(appkit::View* view, bool enable) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!view)
    return;
  view->SetEnabled(enable);
  view->SetNeedsDisplay(true);
}

void ShowControlView(appkit::View* view, bool show) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!view)
    return;
  view->SetHidden(!show);
  view->SetNeedsDisplay(true);
  // Runs only when showing: hiding one radio button leaves the group's view alone, since other
  // buttons can belong to it.
  if (LCocoaButtonImpl* button = AsButtonImpl(view); show && button && button->radioButtonGroup()) {
    button->radioButtonGroup()->SetHidden(false);
    button->radioButtonGroup()->SetNeedsDisplay(true);
  }
  RedrawWithSubviews(view);
}
