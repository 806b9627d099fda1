#include "gui/views/view_category.h"

#include <memory>
#include <vector>

#include "gui/binding/association_keys.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

void SetLWindowOrigin(appkit::View* view, double x, double y) {
  if (view)
    view->SetFrameOrigin(gfx::Point{x, y});
}

void SetLWindowSize(appkit::View* view, double width, double height) {
  if (view)
    view->SetFrameSize(gfx::Size{width, height});
}

void SetLWindowRect(appkit::View* view, const gfx::Rect& rect) {
  if (view)
    view->SetFrame(rect);
}

appkit::View* GetControlContainer(appkit::View* view) {
  if (!view)
    return nullptr;
  auto* container = static_cast<appkit::View*>(view->AssociatedPointer(&kControlContainerKey));
  return container ? container : view;
}

void SetControlContainer(appkit::View* view, appkit::View* container) {
  if (view)
    view->SetAssociatedPointer(&kControlContainerKey, container);
}

void RedrawSubviews(appkit::View* view) {
  if (!view)
    return;
  view->SetNeedsDisplay(true);
  const std::vector<std::shared_ptr<appkit::View>> subviews = view->Subviews();
  for (const auto& subview : subviews)
    RedrawSubviews(subview.get());
}

void SetDefaultCursor(appkit::View* view, bool set) {
  if (!view)
    return;
  view->SetAssociatedObject(&kDefaultCursorKey, set ? appkit::Cursor::Current() : nullptr);
  if (appkit::Window* window = view->GetWindow())
    window->InvalidateCursorRectsForView(view);
}
