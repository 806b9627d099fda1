/*
 * Passes a drop handler on to the window's content view; without a view, nothing happens.
 */
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"

void LMacWindow::SetDragDropHandler(LDragDropHandler* handler) {
  if (LCocoaWindowContentView* view = GetView())
    view->setDragDropHandler(handler);
}

void LMacWindow::ClearDragDropHandler() {
  SetDragDropHandler(nullptr);
}
