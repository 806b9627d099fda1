/*
 * Hosts a window inside another window's view and lays it out, with or without scrolling. Create
 * makes the view, binds its scroll container and registers with the host's manager.
 * LayoutScrollContent then places the window and, for a shown scrolling one, calls
 * ArrangeControls, which measures the content and hands the size to SetClientSize. That size
 * reaches the scroll view, whose scrollers can change the client size in turn, so a layout may run
 * again.
 */
#include "gui/scroll/scroll_window.h"

#include <algorithm>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/scroll/embedded_window.h"
#include "gui/views/view_category.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

namespace {

// The scroll container that shows `view` as its document.
LCustomCocoaScrollView* EnclosingScrollContainer(appkit::View* view) {
  // The document sits in a clip view, and the clip view in the container, hence two steps up.
  appkit::View* clip = view ? view->Superview() : nullptr;
  return AsCustomScrollView(clip ? clip->Superview() : nullptr);
}

}  // namespace

LScrollWindow::LScrollWindow() = default;

LScrollWindow::~LScrollWindow() {
  // The derived part is already gone here, so virtual calls made by the teardown no longer reach a
  // derived class. A window whose own OnDestroy matters has to be destroyed before its destructor
  // runs.
  if (GetView())
    LEmbeddedWindow::Destroy(*this);
  // Covers a window that is listed but has no view. After a Destroy it finds host_ empty and does
  // nothing.
  Unregister();
}

void LScrollWindow::OnHelp(uint32_t /*command*/) {
  if (ownerWindow_)
    SendCommandToWindow(ownerWindow_, kCommandHelp);
}

int LScrollWindow::ScrollerWidthPixels() const {
  return static_cast<int>(appkit::ScrollView::ScrollerWidth(appkit::ControlSize::kRegular,
                                                            appkit::ScrollerStyle::kOverlay) *
                          BackingScale());
}

void LScrollWindow::GetClientSizePixels(int* w, int* h) const {
  // The stored size is written by LayoutScrollContent and is 0 x 0 until its first run.
  if (!Scrolls()) {
    LWindow::GetClientSizePixels(w, h);
    return;
  }
  *w = clientWidth_;
  *h = clientHeight_;
}

void LScrollWindow::ArrangeControls(int x, int y, int width, int height) {
  layout.FinishRow();
  if (layout.RowCount() == 0)
    return;
  int visibleWidth = 0, visibleHeight = 0;
  // Measured against the container's whole frame, because the stored client size already has
  // scroller room taken off. The frame's position is not used.
  if (scroll_.ScrollContainer() && scroll_.DocumentView()) {
    int frameX = 0, frameY = 0;
    scroll_.GetFrame(&frameX, &frameY, &visibleWidth, &visibleHeight);
  } else {
    GetClientSizePixels(&visibleWidth, &visibleHeight);
  }
  layout.Arrange(this, x, y, width, height);
  // Content that does not fit brings a scroller, which takes room across the other axis: the
  // layout runs again in what is left, and the scroller's room is no longer visible area.
  const int scroller = ScrollerWidthPixels();
  // Both answers come from the first pass and stay fixed for the second. With a 300 x 200 frame, a
  // 280 x 180 rectangle, 100 x 500 content and a scroller of 15, the content is taller: the second
  // pass gets a width of 265, the visible width drops to 285 and the document becomes 285 x 500.
  const bool taller = layout.height > visibleHeight;
  const bool wider = layout.width > visibleWidth;
  if (taller || wider) {
    width -= taller ? scroller : 0;
    height -= wider ? scroller : 0;
    layout.Arrange(this, x, y, width, height);
    visibleWidth -= taller ? scroller : 0;
    visibleHeight -= wider ? scroller : 0;
  }
  const int documentWidth = std::max(layout.width, visibleWidth);
  const int documentHeight = std::max(layout.height, visibleHeight);
  int clientWidth = 0, clientHeight = 0;
  GetClientSizePixels(&clientWidth, &clientHeight);
  if (documentWidth != clientWidth || documentHeight != clientHeight)
    SetClientSize(documentWidth, documentHeight);
}

void LScrollWindow::SetClientSize(int width, int height) {
  APPKIT_CHECK_MAIN_THREAD();
  // Each zero is replaced on its own, so a caller can fix one side and leave the other to the
  // group owner. Without such an owner the zero stays; a scrolling window's document then still
  // fills the visible area.
  if (width == 0 || height == 0) {
    if (LMacWindow* group = ModalGroupOwner()) {
      int groupWidth = 0, groupHeight = 0;
      group->GetClientSizePixels(&groupWidth, &groupHeight);
      width = width == 0 ? groupWidth : width;
      height = height == 0 ? groupHeight : height;
    }
  }
  if (Scrolls()) {
    scroll_.SetContentSize(width, height);
    return;
  }
  if (LCocoaWindowContentView* view = GetView()) {
    const double s = BackingScale();
    view->SetFrameSize(gfx::Size{width / s, height / s});
    view->SetNeedsDisplay(true);
  }
}

void LScrollWindow::Create(LWindow* parent) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!parent || !parent->GetView())
    return;
  std::shared_ptr<LCocoaWindowContentView> view =
      CreateEmbeddedView(this, parent, horizontalScroll, verticalScroll);
  if (!view)
    return;
  if (Scrolls()) {
    LCustomCocoaScrollView* container = EnclosingScrollContainer(view.get());
    if (!container)
      return;
    // Bound to the parent, not to this window, because the container lies in the parent's view:
    // the scale and title-bar height come from there. scrollView is set only when the binding
    // took.
    if (scroll_.AttachScrollView(parent, container, view.get()))
      scrollView = &scroll_;
  }

  LCocoaWindowContentView* parentView = parent->GetView();
  opaque_ = true;
  // A page inside a scrolling embedded parent that is itself see-through must not paint over what
  // shows behind it.
  if (!parent->ownsNativeWindow && parent->scrollView && !parentView->IsOpaque())
    opaque_ = false;
  if (parentView->AssociatedPointer(&kTransparentParentKey))
    opaque_ = false;
  view->setOpaque(opaque_);
  view->setScrollWindow(this);

  appkit::Window* native = parentView->GetWindow();
  LMacWindow* host = native ? WindowOfView(native->ContentView()) : nullptr;
  // The delegate check makes sure that this manager really serves the native window. A null
  // `native` gives a null host, so it is not dereferenced here. On a return the window is neither
  // registered nor bound nor given an owner.
  if (!host || !host->manager || native->Delegate() != host->manager.get())
    return;
  host_ = native->weak_from_this();
  LMacWindowManager* manager = host->manager.get();
  manager->addEmbeddedWindow(this);
  BindViewToWindow(*view, this);
  SetOwnerWindow(parent);
  ownerWindow_ = parent;
  // Copied from the host so that sizes in dialog units come out the same in the page and around
  // it.
  charWidthPixels = manager->charWidthPixels();
  charHeightPixels = manager->charHeightPixels();
  charWidthPoints = manager->charWidthPoints();
  charHeightPoints = manager->charHeightPoints();
  // Posted rather than sent, so the command arrives through the run loop, after the caller has
  // finished its own setup.
  PostCommandToWindow(this, kCommandReady);
}

// Looked up afresh instead of being stored, since the native window may have closed, died or
// changed its delegate since Create. Null then means there is no list left to leave.
LMacWindowManager* LScrollWindow::HostManager() const {
  std::shared_ptr<appkit::Window> native = host_.lock();
  if (!native || native->IsClosed())
    return nullptr;
  LMacWindow* host = WindowOfView(native->ContentView());
  if (!host || !host->manager || native->Delegate() != host->manager.get())
    return nullptr;
  return host->manager.get();
}

void LScrollWindow::Unregister() {
  if (LMacWindowManager* manager = HostManager())
    manager->removeEmbeddedWindow(this);
  // Resetting the weak pointer makes a second call harmless.
  host_.reset();
}

void LScrollWindow::RedrawWithSubviews(appkit::View* view) {
  if (!view)
    return;
  view->SetNeedsDisplay(true);
  for (const std::shared_ptr<appkit::View>& subview : view->Subviews())
    RedrawSubviews(subview.get());
}

void LScrollWindow::LayoutScrollContent(int x, int y, int width, int height) {
  APPKIT_CHECK_MAIN_THREAD();
  LCocoaWindowContentView* view = GetView();
  if (!ownerWindow_ || !view)
    return;
  if (!Scrolls()) {
    SetControlFrame(this, view, x, y, width, height);
    return;
  }
  LCustomCocoaScrollView* container = scroll_.ScrollContainer();
  if (!container)
    return;
  // The frame has to be set first, because the scroller answers below depend on the new visible
  // area.
  scroll_.SetDocumentSize(x, y, width, height);
  const int scroller = ScrollerWidthPixels();
  auto takeScrollerRoom = [&](bool vertical, bool horizontal) {
    clientWidth_ = width - (vertical ? scroller : 0);
    clientHeight_ = height - (horizontal ? scroller : 0);
  };
  const bool vertical = scroll_.VerticalScrollerWidth();
  const bool horizontal = scroll_.HorizontalScrollerHeight();
  takeScrollerRoom(vertical, horizontal);
  // The client size is already stored at this point, and ArrangeControls compares the document
  // size with it. A window not yet shown gets its sizes but no control layout.
  if (shown) {
    ArrangeControls(0, 0, clientWidth_, clientHeight_);
    const bool verticalNow = scroll_.VerticalScrollerWidth();
    const bool horizontalNow = scroll_.HorizontalScrollerHeight();
    // The layout itself can bring or remove a scroller: 500 high content in a 300 x 200 frame
    // turns the vertical one on, so the client width falls from 300 to 285. The repeat runs once
    // at most, so a layout that keeps changing its mind cannot loop.
    if (verticalNow != vertical || horizontalNow != horizontal) {
      takeScrollerRoom(verticalNow, horizontalNow);
      ArrangeControls(0, 0, clientWidth_, clientHeight_);
    }
  }
  // Controls laid out beyond the visible part are drawn anew when they scroll into view.
  const gfx::Rect bounds = view->Bounds();
  for (const std::shared_ptr<appkit::View>& subview : view->Subviews())
    if (!subview->Frame().Intersects(bounds))
      RedrawSubviews(subview.get());
}

void LScrollWindow::LayoutScrollRect(const int rect[4]) {
  LayoutScrollContent(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
}

void LScrollWindow::LayoutPageContent(int width, int height) {
  LayoutScrollContent(0, 0, width, height);
  // A frame change may already have laid the controls out, but a page placed at its old size gets
  // none, so the call is made here in any case.
  if (!Scrolls() && shown)
    ArrangeControls(0, 0, width, height);
}

void LScrollWindow::LayoutInContainer() {
  LCustomCocoaScrollView* container = Scrolls() ? scroll_.ScrollContainer() : nullptr;
  if (!container)
    return;
  const double s = BackingScale();
  const gfx::Rect frame = container->Frame();
  // Rounded because a pixel value divided by the scale and multiplied back can land just below the
  // whole number, and plain truncation would lose a pixel.
  LayoutScrollContent(static_cast<int>(frame.X() * s + 0.5), static_cast<int>(frame.Y() * s + 0.5),
                      static_cast<int>(frame.Width() * s + 0.5),
                      static_cast<int>(frame.Height() * s + 0.5));
}

appkit::View* LScrollWindow::OuterView() const {
  if (LCustomCocoaScrollView* container = scroll_.ScrollContainer())
    return container;
  return GetView();
}

void LScrollWindow::PaintWindow(gfx::Canvas& canvas, const gfx::Rect& bounds) {
  if (!opaque_)
    return;
  canvas.SetFillColor(appkit::GetSystemColor(appkit::SystemColor::kWindowBackground));
  canvas.FillRect(bounds);
}

void LScrollWindow::ViewFrameDidChange() {
  // A scrolling window's view is its document, which its own layout sizes.
  if (Scrolls() || !shown || relayingOut_)
    return;
  // Laying out can resize this same view through ArrangeControls and SetClientSize; the flag keeps
  // that change from starting another layout inside this one.
  relayingOut_ = true;
  RelayoutControls();
  relayingOut_ = false;
}
