/*
 * Answers questions about a window's size, position and visibility, and moves or raises it.
 * Callers work in device pixels with y growing downwards, while the native window works in points
 * with y growing upwards, so most methods convert through BackingScale or the desktop pixel
 * helpers. Methods on the object use its own window and view; the static ones start from a view
 * and find the native window or the bound window object from there. Pages have no native window of
 * their own, which is why many paths treat them separately or do nothing.
 */
#include "gui/window/mac_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/text/utf.h"
#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/placement/screen_queries.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/view_base.h"
#include "gui/window/native_window.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/application.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window.h"

// The window services of LMacWindow: measures, coordinates, ordering and visibility.

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, whereas std::lround would give -3.
int RoundHalfUp(double value) {
  return static_cast<int>(std::floor(value + 0.5));
}

}  // namespace

// The capture is held by a mouse handler, not by a window, so the view's handler is compared. The
// first test keeps two null handlers from counting as a match.
bool LMacWindow::HasMouseCapture() const {
  const LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::sharedMouseCapture();
  LCocoaViewBase* base = ViewBaseOf(GetView());
  return capture.getCapture() && base && capture.getCapture() == base->mouseHandler();
}

bool LMacWindow::IsResizable() const {
  return window && (window->StyleMask() & appkit::kWindowStyleResizable);
}

int LMacWindow::PointsToPixels(double points) const {
  return RoundHalfUp(points * BackingScale());
}

void LMacWindow::PointsToPixels(double w, double h, int* wPixels, int* hPixels) const {
  *wPixels = PointsToPixels(w);
  *hPixels = PointsToPixels(h);
}

gfx::Point LMacWindow::ClientPointToScreen(int x, int y) const {
  LCocoaWindowContentView* view = GetView();
  if (!view || !view->GetWindow())
    return gfx::Point{};
  appkit::Window* native = view->GetWindow();
  const double scale = BackingScale();
  gfx::Point inWindow;
  // With a content height of 300 points and scale 2, a client y of 100 pixels is 50 points below
  // the top, which is 250 in the window's upward coordinates. A page lies somewhere inside the
  // window, so its view has to do the conversion.
  if (ownsNativeWindow) {
    // Down from the top of the content area (below the title bar).
    const double contentHeight = native->ContentRect().Height();
    inWindow = gfx::Point{x / scale, contentHeight - y / scale};
  } else {
    inWindow = view->ConvertPointToView(gfx::Point{x / scale, y / scale}, nullptr);
  }
  return native->ConvertPointToScreen(inWindow);
}

void LMacWindow::ViewOriginToScreenPixels(appkit::View* view, int* x, int* y) const {
  *x = 0;
  *y = 0;
  if (!view || !view->GetWindow())
    return;
  const double scale = BackingScale();
  const gfx::Rect bounds = view->Bounds();
  // In a view that is not flipped y grows upwards, so its top edge is MaxY instead of Y.
  const gfx::Point topLeft{bounds.X() * scale,
                           (view->IsFlipped() ? bounds.Y() : bounds.MaxY()) * scale};
  const gfx::Point at = LWindow::GetControlScreenRect(const_cast<LMacWindow*>(this), view, topLeft);
  *x = static_cast<int>(std::lround(at.x));
  *y = static_cast<int>(std::lround(at.y));
}

void LMacWindow::SetResizableHandler(LResizable* handler) {
  if (manager)
    manager->setResizableHandler(handler);
}

appkit::View* LMacWindow::GetControlView(int32_t id) const {
  appkit::View* view = FindSubviewWithTag(GetView(), id);
  // A scroll container stands for the control it holds.
  if (LCustomCocoaScrollView* scroll = AsCustomScrollView(view))
    return scroll->DocumentView();
  return view;
}

void LMacWindow::GetClientSizePixels(int* w, int* h) const {
  *w = *h = 0;
  LCocoaWindowContentView* view = GetView();
  if (!view)
    return;
  const double scale = BackingScale();
  *w = static_cast<int>(std::lround(view->Frame().Width() * scale));
  *h = static_cast<int>(std::lround(view->Frame().Height() * scale));
  // A view 300 points high at scale 2 gives 600 pixels, and 540 with the strip, which takes 30
  // points or 60 pixels.
  if (FindSubviewWithTag(view, kStatusStripControlId))
    *h -= static_cast<int>(std::lround(kStatusStripHeightPoints * scale));
}

int LMacWindow::GetToolbarHeight() const {
  LCocoaWindowContentView* view = GetView();
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (!native)
    return 0;
  return static_cast<int>(std::lround(native->ToolbarHeight() * BackingScale()));
}

void LMacWindow::GetMinSize(int* w, int* h) const {
  *w = *h = 0;
  if (!window)
    return;
  *w = static_cast<int>(std::lround(window->MinSize().width * BackingScale()));
  *h = static_cast<int>(std::lround(window->MinSize().height * BackingScale()));
}

bool LMacWindow::IsWindowVisible() const {
  return LWindow::IsVisible(const_cast<LMacWindow*>(this));
}

void LMacWindow::CenterWindowOnScreen() {
  // Recorded even without a native window, so Show sees that a placement was asked for and does
  // not centre again.
  placedBy = kCentredOnScreen;
  if (!window)
    return;
  appkit::Screen* screen = window->GetScreen();
  const gfx::Rect visible = screen ? screen->VisibleFrame() : gfx::Rect();
  const gfx::Rect frame = window->Frame();
  const float x = static_cast<float>(visible.X() + visible.Width() / 2 - frame.Width() / 2);
  const float y = static_cast<float>(visible.Y() + visible.Height() / 2 - frame.Height() / 2);
  // Centring can land between device pixels; aligning the rectangle keeps the window's edges on
  // whole ones.
  window->SetFrame(window->BackingAlignedRect(gfx::Rect(x, y, frame.Width(), frame.Height())));
}

void LMacWindow::CenterOverParent() {
  if (!window)
    return;
  LMacWindow* owner = OwnerWindow();
  // An owner that is a page has no native window and so no frame to centre over; the screen is
  // used instead. The mark is set after that call because CenterWindowOnScreen writes its own
  // value.
  if (!owner || !owner->window) {
    CenterWindowOnScreen();
    placedBy = kCentredOverParent;
    return;
  }
  placedBy = kCentredOverParent;
  const gfx::Rect parent = owner->window->Frame();
  const gfx::Rect frame = window->Frame();
  window->SetFrame(window->BackingAlignedRect(gfx::Rect(
      parent.X() + parent.Width() / 2 - frame.Width() / 2,
      parent.Y() + parent.Height() / 2 - frame.Height() / 2, frame.Width(), frame.Height())));
}

void LMacWindow::SetWindowFrame(int x, int y, int width, int height) {
  placedBy = kPlacedWithFrame;
  if (!window)
    return;
  // Desktop pixels of the content (y down) -> screen points of the frame.
  appkit::Screen* screen = nullptr;
  // The rectangle describes the content, so the title bar is added only in the next step,
  // according to the style mask. Callers that hold a frame must subtract the title bar first, as
  // RestorePlacement does.
  const gfx::Rect content =
      appkit::DesktopPixelsToScreenRect(gfx::Rect(x, y, width, height), &screen);
  window->SetFrame(appkit::Window::FrameRectForContentRect(content, window->StyleMask()));
}

void LMacWindow::GetViewWindowTitle(appkit::View* view, char* buffer, size_t size) {
  if (size == 0)
    return;
  // From here on the buffer holds a terminated string, so a view without a titled, bound window
  // yields an empty title. With size 0 nothing is written.
  buffer[0] = '\0';
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (!native || !(native->StyleMask() & appkit::kWindowStyleTitled) || !WindowOfView(view))
    return;
  CopyUtf8Truncated(buffer, native->Title().c_str(), size);
}

void LMacWindow::GetViewWindowScreenRect(appkit::View* view, int rect[4]) {
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  // A scrolling embedded window stands on screen where its scroll container is.
  if (LMacWindow* embedded = WindowOfView(view);
      embedded && !embedded->ownsNativeWindow && embedded->scrollView) {
    int width = 0, height = 0;
    GetWindowPosition(*embedded, &rect[0], &rect[1]);
    GetWindowPixelSize(*embedded, &width, &height);
    rect[2] = rect[0] + width;
    rect[3] = rect[1] + height;
    return;
  }
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  // Only the content view stands for the whole window; a control inside it leaves the zeros set at
  // the start.
  if (!native || native->ContentView() != view)
    return;
  const gfx::Rect pixels = appkit::ScreenRectToDesktopPixels(native->GetScreen(), native->Frame());
  rect[0] = static_cast<int>(std::lround(pixels.X()));
  rect[1] = static_cast<int>(std::lround(pixels.Y()));
  rect[2] = static_cast<int>(std::lround(pixels.MaxX()));
  rect[3] = static_cast<int>(std::lround(pixels.MaxY()));
}

void LMacWindow::BringWindowToNormalFront(appkit::View* view) {
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (!native)
    return;
  // The panel's topmost mark is taken back along with the level, undoing what MakeWindowFloating
  // set.
  if (std::strcmp(native->ClassName(), "LCocoaPanelImpl") == 0)
    static_cast<LCocoaPanelImpl*>(native)->setIsTopMost(false);
  native->SetLevel(appkit::kNormalWindowLevel);
  native->MakeKeyAndOrderFront();
}

// A null view counts as enabled.
bool LMacWindow::IsViewEnabled(appkit::View* view) {
  return view ? view->IsEnabled() : true;
}

bool LMacWindow::IsViewWindowShown(appkit::View* view) {
  LMacWindow* window = WindowOfView(view);
  return window && window->IsWindowVisible();
}

bool LMacWindow::IsViewAttachedAndVisible(appkit::View* view) {
  return IsViewAttached(view) && !view->IsHiddenOrHasHiddenAncestor();
}

// A miniaturized window is never visible. For a view that is not its window's content view, the
// bound window object decides. For a content view the occlusion state decides, but only once it
// has reported visible: a window just created gives true, and one that was seen and is now fully
// covered gives false.
bool LMacWindow::IsVisible(appkit::View* view) {
  LMacWindow* bound = WindowOfView(view);
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (bound && native && native->IsMiniaturized())
    return false;
  if (!native || native->ContentView() != view)
    return IsViewWindowShown(view);
  const bool visibleBit = (native->OcclusionState() & appkit::kWindowOcclusionStateVisible) != 0;
  // The stored pointer serves only as a mark that is null or not null; nothing here reads the view
  // through it.
  if (visibleBit)
    view->SetAssociatedPointer(&kWasVisibleKey, view);
  // Before the occlusion state was ever seen visible, the window counts as visible.
  if (!view->AssociatedPointer(&kWasVisibleKey))
    return true;
  return visibleBit;
}

void LMacWindow::RefreshToolTips(appkit::View* view) {
  if (!view)
    return;
  // The loop runs over a copy of the list, which holds the subviews and stays valid if the view's
  // own list changes meanwhile. The tip of the starting view itself is not renewed, only those of
  // its descendants.
  for (const auto& subview : std::vector<std::shared_ptr<appkit::View>>(view->Subviews())) {
    if (!subview->ToolTip().empty()) {
      // The text is copied first because the view's own is emptied before being set again; a view
      // without a tip is skipped.
      const std::string copy = subview->ToolTip();
      subview->SetToolTip(std::string());
      subview->SetToolTip(copy);
    }
    RefreshToolTips(subview.get());
  }
}

void LMacWindow::MakeWindowFloating(appkit::View* view) {
  appkit::Window* native = view ? view->GetWindow() : nullptr;
  if (!native)
    return;
  // Checked before the level changes: a panel is marked topmost only when it rises from the normal
  // level, and one already at another level keeps its mark as it is.
  if (std::strcmp(native->ClassName(), "LCocoaPanelImpl") == 0 &&
      native->Level() == appkit::kNormalWindowLevel)
    static_cast<LCocoaPanelImpl*>(native)->setIsTopMost(true);
  native->SetLevel(appkit::kFloatingWindowLevel);
}

void LMacWindow::BringWindowToFront(appkit::View* view) {
  // The application is activated even when the view is null or has no window.
  appkit::Application::Shared().Activate();
  if (appkit::Window* native = view ? view->GetWindow() : nullptr)
    native->MakeKeyAndOrderFront();
}

// Raises the window to the floating level before making it key. Unlike BringWindowToFront, it
// makes no call to activate the application.
void LMacWindow::ShowAndActivate(appkit::View* view) {
  MakeWindowFloating(view);
  if (appkit::Window* native = view ? view->GetWindow() : nullptr)
    native->MakeKeyAndOrderFront();
}
