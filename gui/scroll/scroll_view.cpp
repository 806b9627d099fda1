/*
 * Ties one scroll container and its document view to a window and turns the window's pixels into
 * the views' points. EmbedControl or AttachScrollView bind the object through Bind; afterwards the
 * sizing and scrolling calls look the views up anew, and get null when the object is unbound or a
 * view is gone. SetContentSize and SetDocumentSize share the stored content size, and both size
 * the document before the container tiles itself.
 */
#include "gui/scroll/scroll_view.h"

#include <algorithm>

#include "gui/binding/view_binding.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/fullscreen/title_bar_height.h"
#include "gui/paint/paint_control_view.h"
#include "gui/views/view_base.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

// Adding a half and truncating rounds values from zero up to the nearest whole: 10.4 gives 10,
// 10.5 gives 11.
int RoundHalfUp(double value) {
  return static_cast<int>(value + 0.5);
}

}  // namespace

// The container can outlive this object, so its pointer back to it has to be cleared.
LScrollView::~LScrollView() {
  Detach();
}

void LScrollView::Detach() {
  // Another LScrollView may have bound the same container since; the pointer then names that one
  // and must stay. This has to run before window_ is reset, because ScrollContainer() returns null
  // without a window.
  if (LCustomCocoaScrollView* scroll = ScrollContainer();
      scroll && scroll->llibScrollView() == this)
    scroll->setLlibScrollView(nullptr);
  window_ = nullptr;
  contentWidth_ = contentHeight_ = 0;
  scrollView_.reset();
  documentView_.reset();
}

LCustomCocoaScrollView* LScrollView::ScrollContainer() const {
  // The locked pointer is a temporary, so the result does not keep the view alive; it holds only
  // as long as the view tree owns the view.
  return window_ ? AsCustomScrollView(scrollView_.lock().get()) : nullptr;
}

LCocoaViewBase* LScrollView::DocumentView() const {
  return window_ ? ViewBaseOf(documentView_.lock().get()) : nullptr;
}

LMacWindow* LScrollView::OwnerWindow() const {
  // window_ stays set when the container dies on its own, so the container is asked first and an
  // orphaned object reports no owner.
  return ScrollContainer() ? window_ : nullptr;
}

double LScrollView::Scale() const {
  return window_ ? window_->BackingScale() : 1.0;
}

void LScrollView::Bind(LMacWindow* window, LCustomCocoaScrollView* scrollView) {
  window_ = window;
  // The container must already be owned by a shared_ptr, otherwise weak_from_this gives an empty
  // pointer and the object looks unbound.
  scrollView_ = scrollView->weak_from_this();
  if (appkit::View* document = scrollView->DocumentView())
    documentView_ = document->weak_from_this();
  scrollView->setLlibScrollView(this);
}

void LScrollView::EmbedControl(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  // A set window_ marks the object as bound, even if the container has since gone; Detach is what
  // makes it free to bind again.
  if (window_ || !window || !window->GetView())
    return;
  LCustomCocoaScrollView* existing = AsCustomScrollView(FindSubviewWithTag(window->GetView(), id));
  if (existing && ViewBaseOf(existing->DocumentView())) {
    Bind(window, existing);
    return;
  }
  auto scroll = std::make_shared<LCustomCocoaScrollView>(window->GetView()->Frame(), id);
  Bind(window, scroll.get());
  // Comes after Bind because SetDocumentView finds the container through the binding. Until
  // AddSubview below, the local shared_ptr is what keeps the new container alive, as the binding
  // is weak.
  if (id < 1)
    SetDocumentView(id);
  window->GetView()->AddSubview(scroll);
}

void LScrollView::SetDocumentView(int id) {
  APPKIT_CHECK_MAIN_THREAD();
  LCustomCocoaScrollView* scroll = ScrollContainer();
  if (!scroll)
    return;
  std::shared_ptr<appkit::View> document;
  if (id < 1) {
    document = std::make_shared<LCocoaPaintControlImpl>(
        gfx::Rect(gfx::Point(), scroll->ContentSize()), 0, window_);
  } else {
    appkit::View* view = FindSubviewWithTag(window_->GetView(), id);
    if (!ViewBaseOf(view))
      return;
    // Taken before the removal, since the superview may hold the last strong reference to the
    // view.
    document = view->shared_from_this();
    document->RemoveFromSuperview();
  }
  // Stored before the move below, which leaves `document` empty.
  documentView_ = document;
  scroll->setSubView(std::move(document));
}

bool LScrollView::AttachScrollView(LMacWindow* window,
                                   appkit::View* scrollView,
                                   LCocoaViewBase* documentView) {
  APPKIT_CHECK_MAIN_THREAD();
  // The container has to be a direct child of the window's view; one nested deeper is refused. A
  // refusal comes before Bind and so changes nothing.
  if (window_ || !window || !window->GetView() || !scrollView ||
      scrollView->Superview() != window->GetView())
    return false;
  LCustomCocoaScrollView* scroll = AsCustomScrollView(scrollView);
  if (!scroll || !documentView || scroll->DocumentView() != documentView)
    return false;
  Bind(window, scroll);
  return true;
}

void LScrollView::GetFrame(int* x, int* y, int* width, int* height) const {
  *x = *y = *width = *height = 0;
  LCustomCocoaScrollView* scroll = ScrollContainer();
  if (!scroll)
    return;
  const double s = Scale();
  const gfx::Rect frame = scroll->Frame();
  *x = RoundHalfUp(frame.X() * s);
  *y = RoundHalfUp(frame.Y() * s);
  *width = RoundHalfUp(frame.Width() * s);
  *height = RoundHalfUp(frame.Height() * s);
  // Added after scaling, so the title-bar height counts as pixels already.
  if (window_->ownsNativeWindow)
    *y += GetWindowTitleBarHeight(window_->GetView());
}

void LScrollView::SetContentSize(int widthPixels, int heightPixels) {
  APPKIT_CHECK_MAIN_THREAD();
  LCustomCocoaScrollView* scroll = ScrollContainer();
  LCocoaViewBase* document = DocumentView();
  if (!scroll)
    return;
  // Stored even when there is no document yet, so that SetDocumentSize can use it once one is set.
  contentWidth_ = widthPixels;
  contentHeight_ = heightPixels;
  if (!document)
    return;
  const double s = Scale();
  // A scroller that comes with the new size narrows the visible area: sizing once more against
  // that area keeps the document from overflowing it only by the scroller's own width.
  for (int pass = 0; pass < 2; ++pass) {
    // At scale 1 with a 300 x 200 container, 100 x 500 content and a 15 point scroller, the first
    // pass gives a 300 x 500 document. Tiling then brings the vertical scroller, 285 remain
    // visible, and the second pass narrows the document to 285 x 500, so no horizontal scroller is
    // needed.
    const gfx::Size visible = scroll->ContentSize();
    document->SetFrameSize(gfx::Size{std::max(widthPixels / s, visible.width),
                                     std::max(heightPixels / s, visible.height)});
    scroll->Tile();
  }
  Redraw();
}

void LScrollView::ScrollTo(int yPixels) {
  APPKIT_CHECK_MAIN_THREAD();
  LCustomCocoaScrollView* scroll = ScrollContainer();
  if (!scroll || !DocumentView())
    return;
  appkit::ClipView* clip = scroll->ContentView();
  // The clip view's bounds origin is the scroll offset, so passing its own x back leaves the
  // horizontal position alone. 80 pixels at scale 2 become y = 40. The scrollers are then brought
  // in line with the moved clip view.
  clip->ScrollToPoint(gfx::Point{clip->Bounds().X(), yPixels / Scale()});
  scroll->ReflectScrolledClipView();
}

int LScrollView::GetContentWidth() const {
  LCocoaViewBase* document = DocumentView();
  return document ? static_cast<int>(document->Frame().Width() * Scale()) : 0;
}

int LScrollView::GetContentHeight() const {
  LCocoaViewBase* document = DocumentView();
  return document ? static_cast<int>(document->Frame().Height() * Scale()) : 0;
}

void LScrollView::SetDocumentSize(int x, int y, int width, int height) {
  APPKIT_CHECK_MAIN_THREAD();
  LCustomCocoaScrollView* scroll = ScrollContainer();
  if (!scroll)
    return;
  const double s = Scale();
  scroll->SetFrame(gfx::Rect(x / s, y / s, width / s, height / s));
  if (LCocoaViewBase* document = DocumentView()) {
    // Chosen per axis: content of 500 x 100 in a 200 x 300 rectangle gives a 500 x 300 document.
    // The stored content size is not changed, so a later, smaller rectangle can shrink the
    // document again.
    document->SetFrameSize(
        gfx::Size{std::max(contentWidth_, width) / s, std::max(contentHeight_, height) / s});
    scroll->Tile();
  }
  Redraw();
}

// A move asked for through the client interface takes the same path as a direct one, so the
// document follows the container.
void LScrollView::MoveScrollView(int x, int y, int width, int height) {
  SetDocumentSize(x, y, width, height);
}

// Answers yes or no, not a width; LayoutScrollContent multiplies it out with
// ScrollerWidthPixels(). Both heights are in points, so no scale is needed, and a document exactly
// as high as the visible area counts as fitting.
bool LScrollView::VerticalScrollerWidth() const {
  LCustomCocoaScrollView* scroll = ScrollContainer();
  LCocoaViewBase* document = DocumentView();
  return scroll && document && scroll->HasVerticalScroller() &&
         !scroll->VerticalScroller()->IsHidden() &&
         document->Frame().Height() > scroll->ContentView()->Bounds().Height();
}

bool LScrollView::HorizontalScrollerHeight() const {
  LCustomCocoaScrollView* scroll = ScrollContainer();
  LCocoaViewBase* document = DocumentView();
  return scroll && document && scroll->HasHorizontalScroller() &&
         !scroll->HorizontalScroller()->IsHidden() &&
         document->Frame().Width() > scroll->ContentView()->Bounds().Width();
}

int LScrollView::GetVisibleWidth() const {
  LCustomCocoaScrollView* scroll = ScrollContainer();
  return scroll ? static_cast<int>(scroll->ContentView()->Bounds().Width() * Scale()) : 0;
}

int LScrollView::GetVisibleHeight() const {
  LCustomCocoaScrollView* scroll = ScrollContainer();
  return scroll ? static_cast<int>(scroll->ContentView()->Bounds().Height() * Scale()) : 0;
}

void LScrollView::Redraw() const {
  if (LCustomCocoaScrollView* scroll = ScrollContainer())
    scroll->SetNeedsDisplay(true);
  if (LCocoaViewBase* document = DocumentView())
    document->SetNeedsDisplay(true);
}
