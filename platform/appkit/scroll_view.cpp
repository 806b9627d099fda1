#include "platform/appkit/scroll_view.h"

#include <algorithm>

namespace appkit {

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) {
  clip_ = std::make_shared<ClipView>(gfx::Rect(gfx::Point(), frame.size));
  AddSubview(clip_);
}

double ScrollView::ScrollerWidth(ControlSize size, ScrollerStyle) {
  switch (size) {
    case ControlSize::kSmall:
      return 11;
    case ControlSize::kMini:
      return 9;
    case ControlSize::kRegular:
    case ControlSize::kLarge:
      break;
  }
  return 15;
}

void ScrollView::SetDocumentView(std::shared_ptr<View> document) {
  clip_->SetDocumentView(std::move(document));
  Tile();
}

void ScrollView::SetHasVerticalScroller(bool has) {
  hasVertical_ = has;
  Tile();
}

void ScrollView::SetHasHorizontalScroller(bool has) {
  hasHorizontal_ = has;
  Tile();
}

void ScrollView::SetAutohidesScrollers(bool autohides) {
  autohides_ = autohides;
  Tile();
}

void ScrollView::SetScrollerStyle(ScrollerStyle style) {
  style_ = style;
  Tile();
}

bool ScrollView::IsVerticalScrollerShown() const {
  if (!hasVertical_)
    return false;
  View* doc = DocumentView();
  return !autohides_ || (doc && doc->Frame().Height() > Frame().Height());
}

bool ScrollView::IsHorizontalScrollerShown() const {
  if (!hasHorizontal_)
    return false;
  View* doc = DocumentView();
  return !autohides_ || (doc && doc->Frame().Width() > Frame().Width());
}

gfx::Size ScrollView::ContentSize() const {
  gfx::Size size = Frame().size;
  if (style_ == ScrollerStyle::kLegacy) {
    const double w = ScrollerWidth(ControlSize::kRegular, style_);
    if (IsVerticalScrollerShown())
      size.width = std::max(0.0, size.width - w);
    if (IsHorizontalScrollerShown())
      size.height = std::max(0.0, size.height - w);
  }
  return size;
}

void ScrollView::Tile() {
  const gfx::Size content = ContentSize();
  // A horizontal scroller takes the bottom strip: in unflipped coordinates the clip view moves up.
  double y = 0;
  if (!IsFlipped())
    y = Frame().Height() - content.height;
  clip_->SetFrame(gfx::Rect(0, y, content.width, content.height));
  clip_->ScrollToPoint(clip_->Bounds().origin);
}

void ScrollView::ResizeSubviewsWithOldSize(gfx::Size) {
  Tile();
}

void ScrollView::ScrollWheel(const Event& event) {
  if (!DocumentView()) {
    View::ScrollWheel(event);
    return;
  }
  const double factor = event.HasPreciseScrollingDeltas() ? 1 : kLineScroll;
  const double dx = event.ScrollingDeltaX() * factor;
  double dy = event.ScrollingDeltaY() * factor;
  // A positive delta scrolls towards the top of the document.
  if (!clip_->IsFlipped())
    dy = -dy;
  gfx::Point origin = clip_->Bounds().origin;
  clip_->ScrollToPoint(gfx::Point{origin.x - dx, origin.y - dy});
}

}  // namespace appkit
