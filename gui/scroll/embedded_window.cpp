/*
 * Tears an embedded window down in a fixed order: it leaves its host's list and lets go of its
 * owner, then gives up the scroll binding, then the base class destroys the view, and last the
 * container leaves the parent's view.
 */
#include "gui/scroll/embedded_window.h"

#include <memory>

#include "gui/controls/custom_scroll_view.h"
#include "gui/scroll/scroll_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

void LEmbeddedWindow::Destroy(LScrollWindow& window) {
  APPKIT_CHECK_MAIN_THREAD();
  window.closing = true;
  window.Unregister();
  window.ownerWindow_ = nullptr;
  // The tip's panel itself is one of the window's helpers and goes with them.
  window.bubbleTip.ownerView = nullptr;
  // Held strongly because ScrollContainer() returns null after Detach, while the container is
  // still needed at the end.
  std::shared_ptr<appkit::View> container;
  if (LCustomCocoaScrollView* scroll = window.scroll_.ScrollContainer())
    container = scroll->shared_from_this();
  if (LCocoaWindowContentView* view = window.GetView())
    view->setScrollWindow(nullptr);
  window.scroll_.Detach();
  window.scrollView = nullptr;
  window.LMacWindow::Destroy();
  if (container)
    container->RemoveFromSuperview();
}
