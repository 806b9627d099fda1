/*
 * A scroll view that watches its own clip view through the notification center. A change of the
 * clip view's bounds means scrolling: it is reported to the bound scroll object and to the
 * window's hooks, then the visible subviews are redrawn. A change of its frame decides whether the
 * corner view shows. The constructor registers both observers and the destructor removes them.
 */
#include "gui/controls/custom_scroll_view.h"

#include <cstring>

#include "gui/binding/view_binding.h"
#include "gui/controls/scroll_container.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

void LScrollerCornerView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  canvas.SetFillColor(appkit::GetSystemColor(appkit::SystemColor::kWindowBackground));
  canvas.FillRect(Bounds());
}

LCustomCocoaScrollView* AsCustomScrollView(appkit::View* view) {
  // The class is told by its exact ClassName, so a subclass that returns another name gives null
  // here.
  if (!view || std::strcmp(view->ClassName(), "LCustomCocoaScrollView") != 0)
    return nullptr;
  return static_cast<LCustomCocoaScrollView*>(view);
}

LCustomCocoaScrollView::LCustomCocoaScrollView(const gfx::Rect& rect, int cid)
    : appkit::ScrollView(rect) {
  SetTag(cid);
  SetHasVerticalScroller(true);
  SetHasHorizontalScroller(true);
  SetAutohidesScrollers(true);
  SetScrollerStyle(appkit::ScrollerStyle::kLegacy);
  auto corner = std::make_shared<LScrollerCornerView>(gfx::Rect());
  // The raw pointer is taken before the shared pointer is moved into the base class, which keeps
  // the view; corner_ does not own it.
  corner_ = corner.get();
  SetCornerView(std::move(corner));
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  // Both callbacks capture this, so the ids are kept for removal in the destructor. They are
  // registered after corner_ is set, because frameDidChange uses it unchecked.
  boundsObserver_ = center.AddObserver(appkit::kViewBoundsDidChangeNotification, ContentView(),
                                       [this](const appkit::Notification&) { boundsDidChange(); });
  frameObserver_ = center.AddObserver(appkit::kViewFrameDidChangeNotification, ContentView(),
                                      [this](const appkit::Notification&) { frameDidChange(); });
}

LCustomCocoaScrollView::~LCustomCocoaScrollView() {
  appkit::NotificationCenter::Default().RemoveObserver(boundsObserver_);
  appkit::NotificationCenter::Default().RemoveObserver(frameObserver_);
}

void LCustomCocoaScrollView::setSubView(std::shared_ptr<appkit::View> view) {
  SetDocumentView(std::move(view));
  hasSubView_ = true;
}

void LCustomCocoaScrollView::SetEnabled(bool enabled) {
  if (appkit::View* document = DocumentView()) {
    document->SetEnabled(enabled);
    document->SetNeedsDisplay(true);
  }
  // Used without a null check: the constructor turned both scrollers on.
  VerticalScroller()->SetEnabled(enabled);
  HorizontalScroller()->SetEnabled(enabled);
}

bool LCustomCocoaScrollView::IsEnabled() const {
  const appkit::View* document = DocumentView();
  return document ? document->IsEnabled() : true;
}

void LCustomCocoaScrollView::boundsDidChange() {
  appkit::View* document = DocumentView();
  const bool scrollerShown = IsVerticalScrollerShown() || IsHorizontalScrollerShown();
  if (scrollView_ && scrollView_->OwnerWindow() && GetWindow() && scrollerShown) {
    scrollView_->ScrollPositionChanged();
    LMacWindow* window = WindowOfView(document);
    // The hooks are for a window embedded in another's native window and having a scroll view;
    // each has its own flag, and both may run for one scroll.
    if (window && !window->ownsNativeWindow && window->scrollView) {
      if (window->scrollNotifyFirst)
        window->OnScrollNotifyFirst();
      if (window->scrollNotifySecond)
        window->OnScrollNotifySecond();
    }
  }
  if (!document)
    return;
  // In the document's coordinates, like the subviews' frames, so the two can be compared directly.
  const gfx::Rect visible = ContentView()->DocumentVisibleRect();
  for (const std::shared_ptr<appkit::View>& subview : document->Subviews())
    if (subview->Frame().Intersects(visible))
      subview->SetNeedsDisplay(true);
}

void LCustomCocoaScrollView::frameDidChange() {
  corner_->SetHidden(!(HasVerticalScroller() && HasHorizontalScroller() &&
                       IsVerticalScrollerShown() && IsHorizontalScrollerShown()));
}

void LCustomCocoaScrollView::ScrollWheel(const appkit::Event& event) {
  if (ignoreScrollWheel_) {
    // Skips the scroll view's own handling, so nothing scrolls here and the event takes the
    // responder's default way.
    appkit::Responder::ScrollWheel(event);
    return;
  }
  appkit::ScrollView::ScrollWheel(event);
}
