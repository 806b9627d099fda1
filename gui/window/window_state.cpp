#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/scroll/scroll_view.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"

namespace {

// A page is a window without a native window of its own; it answers for its view.
bool IsPage(const LMacWindow& window) {
  return !window.ownsNativeWindow && window.GetView();
}

// The view that stands for a page: its scroll view's document when the page asks for scroll
// notifications, else its own view.
appkit::View* PageView(const LMacWindow& window) {
  if ((window.scrollNotifyFirst || window.scrollNotifySecond) && window.scrollView)
    return window.scrollView->DocumentView();
  return window.GetView();
}

}  // namespace

bool LWindow::IsEnabled(LMacWindow* window) {
  if (!window || !window->GetView())
    return false;
  if (IsPage(*window))
    return LMacWindow::IsViewEnabled(PageView(*window));
  appkit::Window* native = window->GetView()->GetWindow();
  if (!native || !window->GetView()->IsEnabled())
    return false;
  if (!appkit::Application::Shared().IsActive())
    return native->ChildWindows().empty();
  return native->IsKeyWindow();
}

bool LWindow::IsVisible(LMacWindow* window) {
  if (!window || !window->GetView())
    return false;
  if (!IsPage(*window)) {
    appkit::Window* native = window->GetView()->GetWindow();
    return native && native->IsVisible();
  }
  appkit::View* view = PageView(*window);
  if (!IsViewAttached(view) || view->IsHiddenOrHasHiddenAncestor())
    return false;
  if (window->scrollNotifyFirst || window->scrollNotifySecond)
    return true;
  // The nearest enclosing tab page decides; outside any tab view the page counts as visible.
  for (const appkit::View* v = view; v; v = v->Superview()) {
    if (auto tab = v->AssociatedObjectAs<LTabPageState>(&kTabStateKey))
      return tab->IsPageSelected();
  }
  return true;
}
