/*
 * Measures a window's client area in device pixels and has its controls arranged there. A relayout
 * asks the window for its area; that takes the client size, gives up a strip at the bottom when a
 * status strip exists, and then consults the notice bar attached to the view. The view keeps a
 * bare pointer to the bar, so the bar must be detached before it goes away.
 */
#include "gui/placement/client_area.h"

#include <cmath>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/placement/screen_queries.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace {

const LAssociationKey kInfoBarKey{"info bar"};

// Floor after adding a half sends halves upward for negatives too: 2.5 gives 3 and -2.5 gives -2.
int RoundHalfUp(double value) {
  return static_cast<int>(std::floor(value + 0.5));
}

}  // namespace

void GetClientSize(const LMacWindow& window, int* width, int* height) {
  APPKIT_CHECK_MAIN_THREAD();
  *width = *height = 0;
  LCocoaWindowContentView* view = window.GetView();
  if (!view)
    return;
  const double scale = window.BackingScale();
  *width = RoundHalfUp(view->Frame().Width() * scale);
  *height = RoundHalfUp(view->Frame().Height() * scale);
  if (window.window)
    *height += GetToolbarHeight(view);
}

int GetToolbarHeight(appkit::View* view) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (!native || native->ContentView() != view || !native->GetToolbar() ||
      native->ToolbarHeight() <= 0)
    return 0;
  const float content = static_cast<float>(
      appkit::Window::ContentRectForFrameRect(native->Frame(), native->StyleMask()).Height());
  // With 272 points of content, a 220-point view and scale 2, this gives 52 points and a result of
  // 104 pixels.
  const float strip = content - static_cast<float>(view->Frame().Height());
  return static_cast<int>(strip * static_cast<float>(ViewBackingScale(view)));
}

void SetInfoBarOfView(appkit::View& view, LInfoBarFields* bar) {
  view.SetAssociatedPointer(&kInfoBarKey, bar);
}

LInfoBarFields* InfoBarOfView(const appkit::View* view) {
  return view ? static_cast<LInfoBarFields*>(view->AssociatedPointer(&kInfoBarKey)) : nullptr;
}

void GetClientArea(LMacWindow& window, int* x, int* y, int* width, int* height) {
  APPKIT_CHECK_MAIN_THREAD();
  LCocoaWindowContentView* view = window.GetView();
  *x = 0;
  *y = GetToolbarHeight(view);
  GetClientSize(window, width, height);
  int strip = 0;
  if (FindSubviewWithTag(view, kStatusStripControlId)) {
    strip = static_cast<int>(kStatusStripHeightPoints * window.BackingScale());
    // At scale 2 and height 700 the strip is 60, so it goes to y 640 and 640 remains.
    MoveControl(&window, kStatusStripControlId, 0, *height - strip, *width, strip);
    *height -= strip;
  }
  LInfoBarFields* bar = InfoBarOfView(view);
  if (!bar)
    return;
  // Without a status strip this adds 0.
  if (bar->IsConfiguredToShow() && (!bar->IsShown() || !WindowOfView(bar->OwnerView())))
    *height += strip;
  if (bar->PendingNoticeCount() > 0)
    bar->LayOutAgain();
}

void RelayoutMain(LClientAreaWindow& window) {
  int x = 0, y = 0, width = 0, height = 0;
  window.GetClientArea(&x, &y, &width, &height);
  window.ArrangeControls(x, y, width, height);
}
