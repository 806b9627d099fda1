/*
 * Looks up a window's controls by id and reads or changes their frames. Callers work in device
 * pixels and views in points, so values are multiplied or divided by the window's backing scale on
 * the way, and the toolbar height enters the y coordinate. OffsetControl is built from two of the
 * others: it reads the corner with GetControlRect and hands the moved one to MoveControlTo.
 * Controls are looked up anew in each call, so no view pointer is kept.
 */
#include "gui/layout/control_geometry.h"

#include <cmath>
#include <cstring>

#include "gui/byid/control_views.h"
#include "gui/commandlink/command_link_button.h"
#include "gui/controls/button_impl.h"
#include "gui/views/view_base.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace {

// A null view matches no class, so callers can pass a lookup result or a superview unchecked.
bool IsClass(const appkit::View* view, const char* name) {
  return view && std::strcmp(view->ClassName(), name) == 0;
}

// The control's top-left corner in content-view points.
gfx::Point TopLeftInContent(LMacWindow* window, appkit::View* view) {
  // A control may sit inside another view, and its frame is then relative to that view, so it is
  // converted to the content view's coordinates.
  const gfx::Rect frame =
      view->Superview() ? view->Superview()->ConvertRectToView(view->Frame(), window->GetView())
                        : view->Frame();
  return gfx::Point{frame.X(), frame.Y()};
}

}  // namespace

appkit::View* GetKeyWindowResponderView() {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* key = appkit::Application::Shared().KeyWindow();
  appkit::Responder* first = key ? key->FirstResponder() : nullptr;
  // A window can be its own first responder; it is not a view and must not reach the cast below.
  if (!first || first == key)
    return nullptr;
  return static_cast<appkit::View*>(first);  // a window's responders are itself or its views
}

bool IsFirstResponder(appkit::View* view) {
  if (!view || !(ViewBaseOf(view) || view->CanBecomeKeyView()))
    return false;
  appkit::Window* native = view->GetWindow();
  return native && native->FirstResponder() == view;
}

void ShowControls(LMacWindow* window, const int* ids, bool show) {
  // The id 0 ends the list, and a null list counts as an empty one.
  for (; ids && *ids != 0; ++ids)
    ShowControlView(window->GetControlView(*ids), show);
}

void RemoveControls(LMacWindow* window, int firstId, int lastId) {
  for (int id = firstId; id <= lastId; ++id)
    if (appkit::View* view = window->GetControlView(id))
      view->RemoveFromSuperview();
}

void MoveControlTo(LMacWindow* window, int id, int x, int y) {
  appkit::View* view = window->GetControlView(id);
  if (!view)
    return;
  if (window->ownsNativeWindow)
    y -= window->GetToolbarHeight();
  const double scale = window->BackingScale();
  // For example, y = 100 with a toolbar of 40 pixels and a scale of 2 becomes (100 - 40) / 2 = 30
  // points.
  view->SetFrameOrigin(gfx::Point{x / scale, y / scale});
  view->SetNeedsDisplay(true);
}

void OffsetControl(LMacWindow* window, int id, int dx, int dy) {
  appkit::View* view = window->GetControlView(id);
  if (!view || IsClass(view->Superview(), "LCocoaInputUpDownImpl"))
    return;
  int x, y, w, h;
  GetControlRect(window, id, &x, &y, &w, &h);
  MoveControlTo(window, id, x + dx, y + dy);
}

void GetControlRect(LMacWindow* window, int id, int* x, int* y, int* w, int* h) {
  *x = *y = *w = *h = 0;
  appkit::View* view = window->GetControlView(id);
  if (!view)
    return;
  const double scale = window->BackingScale();
  // Rounding the scaled corner keeps a tiny floating-point error from the division by the scale
  // from moving it down a whole pixel.
  const gfx::Point corner = TopLeftInContent(window, view);
  *x = static_cast<int>(std::lround(corner.x * scale));
  *y = static_cast<int>(std::lround(corner.y * scale)) + window->GetToolbarHeight();
  *w = static_cast<int>(view->Bounds().Width() * scale);
  *h = static_cast<int>(view->Bounds().Height() * scale);
}

void SetControlHeight(LMacWindow* window, int id, int h) {
  appkit::View* view = window->GetControlView(id);
  if (!view)
    return;
  // The width is already in points and passes unchanged; only h is converted, so 50 pixels at
  // scale 2 make 25 points.
  view->SetFrameSize(gfx::Size{view->Bounds().Width(), h / window->BackingScale()});
  view->SetNeedsDisplay(true);
}

void GetClientRect(LMacWindow* window, int rect[4]) {
  rect[0] = rect[1] = 0;
  window->GetClientSizePixels(&rect[2], &rect[3]);
}

void GetButtonText(LMacWindow* window, int id, char* buffer, size_t size) {
  // With size 0 there is no room even for the terminator written next.
  if (size == 0)
    return;
  buffer[0] = 0;
  if (LCocoaButtonImpl* button = AsButtonImpl(window->GetControlView(id)))
    snprintf(buffer, size, "%s", button->Title().c_str());
}

void GetCommandLinkSize(LMacWindow* window, int id, int* w, int* h) {
  *w = *h = 0;
  appkit::View* view = window->GetControlView(id);
  // The class check is what makes the cast below valid, and it also turns away a missing control.
  if (!IsClass(view, "LCocoaCommandLinkButton"))
    return;
  if (LCommandLinkButton* button = static_cast<LCocoaCommandLinkButton*>(view)->cmdLinkBtn())
    button->GetPreferredSize(w, h);
}
