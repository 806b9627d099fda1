/*
 * Lays out a clip view, scrollers, corner and header inside a border, and keeps the scrollers and
 * the scroll position in step. The position lives in the clip view's bounds origin. Changes of
 * size or settings go through Tile, which places the subviews and ends in ReflectScrolledClipView
 * to set values and knobs. In the other direction a scroller sends its action to PerformAction,
 * which turns its value back into an origin, while the wheel moves the origin directly.
 */
#include "platform/appkit/scroll_view.h"

#include <algorithm>

#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace appkit {
namespace {

// The action the scrollers send to their scroll view.
constexpr char kScrollerAction[] = "_doScroller:";

// The standard corner: the window background.
class CornerFill : public View {
 public:
  const char* ClassName() const override { return "ScrollerCorner"; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect&) override {
    canvas.SetFillColor(GetSystemColor(SystemColor::kWindowBackground));
    canvas.FillRect(Bounds());
  }
};

}  // namespace

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) {
  clip_ = std::make_shared<ClipView>(gfx::Rect(gfx::Point(), frame.size));
  AddSubview(clip_);
  auto makeScroller = [this] {
    auto scroller = std::make_shared<Scroller>();
    scroller->SetTarget(this);
    scroller->SetAction(kScrollerAction);
    scroller->SetHidden(true);
    AddSubview(scroller);
    return scroller;
  };
  vertical_ = makeScroller();
  horizontal_ = makeScroller();
  // Has to come last: it calls Tile, which uses the clip view and both scrollers without a null
  // check.
  SetCornerView(std::make_shared<CornerFill>());
}

void ScrollView::SetCornerView(std::shared_ptr<View> corner) {
  if (corner_)
    corner_->RemoveFromSuperview();
  corner_ = std::move(corner);
  if (corner_) {
    AddSubview(corner_);
    Tile();
  }
}

// The style makes no difference to the width. Regular and large share 15 points, and the layout
// code here asks for the regular size only.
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

void ScrollView::SetBorderType(BorderType type) {
  borderType_ = type;
  Tile();
  // The border is drawn by this view itself, and going from line to bezel leaves the layout as it
  // was, so a redraw must be asked for.
  SetNeedsDisplay(true);
}

void ScrollView::SetHeaderView(std::shared_ptr<View> header) {
  if (header_)
    header_->RemoveFromSuperview();
  header_ = std::move(header);
  if (header_)
    AddSubview(header_);
  Tile();
}

double ScrollView::BorderWidth() const {
  return borderType_ == BorderType::kNoBorder ? 0 : 1;
}

gfx::Size ScrollView::InnerSize() const {
  const double b = BorderWidth();
  // Held at 0 for a frame smaller than its borders: a width of 1 with a border would otherwise
  // give -1.
  return gfx::Size{std::max(0.0, Frame().Width() - 2 * b), std::max(0.0, Frame().Height() - 2 * b)};
}

bool ScrollView::IsVerticalScrollerShown() const {
  if (!hasVertical_)
    return false;
  View* doc = DocumentView();
  // Measured against InnerSize, not ContentSize, because ContentSize calls this method and the two
  // would recurse without end. Without autohiding the scroller shows even when there is no
  // document.
  return !autohides_ || (doc && doc->Frame().Height() > InnerSize().height - HeaderHeight());
}

bool ScrollView::IsHorizontalScrollerShown() const {
  if (!hasHorizontal_)
    return false;
  View* doc = DocumentView();
  return !autohides_ || (doc && doc->Frame().Width() > InnerSize().width);
}

gfx::Size ScrollView::ContentSize() const {
  gfx::Size size = InnerSize();
  size.height = std::max(0.0, size.height - HeaderHeight());
  // A 200 x 100 frame with a border, no header and both legacy scrollers gives 198 x 98 inside and
  // 183 x 83 for the clip view; with overlay scrollers it stays 198 x 98.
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
  const double b = BorderWidth();
  const gfx::Size inner = InnerSize();
  const gfx::Size content = ContentSize();
  // A horizontal scroller takes the bottom strip: in unflipped coordinates the clip view moves up.
  const double headerHeight = HeaderHeight();
  double y = b + headerHeight;
  // With that 200 x 100 frame, y is 1 + 98 - 0 - 83 = 16, just above the border and the 15 point
  // scroller.
  if (!IsFlipped())
    y = b + inner.height - headerHeight - content.height;
  clip_->SetFrame(gfx::Rect(b, y, content.width, content.height));
  // Only the header's height is kept from its own frame, since HeaderHeight reads it on the next
  // layout; its width follows the clip view.
  if (header_)
    header_->SetFrame(gfx::Rect(b, IsFlipped() ? b : b + inner.height - headerHeight, content.width,
                                headerHeight));
  clip_->ScrollToPoint(clip_->Bounds().origin);

  const double w = ScrollerWidth(ControlSize::kRegular, style_);
  const double width = inner.width, height = inner.height;
  const bool v = IsVerticalScrollerShown(), h = IsHorizontalScrollerShown();
  const double bottomY = b + (IsFlipped() ? height - w : 0);  // the bottom strip's y
  const double vTop = b + (IsFlipped() ? 0 : (h ? w : 0));
  vertical_->SetHidden(!v);
  horizontal_->SetHidden(!h);
  // The vertical scroller runs the full inner height, beside the header too. When both show, each
  // gives up w so that the corner square stays free: in the example the vertical one is 83 high
  // from y 16, the horizontal one 183 wide.
  vertical_->SetFrame(gfx::Rect(b + width - w, vTop, w, std::max(0.0, height - (h ? w : 0))));
  horizontal_->SetFrame(gfx::Rect(b, bottomY, std::max(0.0, width - (v ? w : 0)), w));
  if (corner_) {
    corner_->SetFrame(gfx::Rect(b + width - w, bottomY, w, w));
    corner_->SetHidden(!(v && h));
  }
  // Must follow the layout, as knobs and values are worked out from the clip view's new size.
  ReflectScrolledClipView();
}

// The border lies inside the frame, under nothing: the clip view and the scrollers start within.
void ScrollView::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  if (borderType_ == BorderType::kNoBorder)
    return;
  canvas.Save();
  canvas.SetStrokeColor(GetSystemColor(borderType_ == BorderType::kBezelBorder
                                           ? SystemColor::kControlShadow
                                           : SystemColor::kControlText));
  canvas.SetLineWidth(1);
  // A line of width 1 is centred on its path, so the half point inset keeps all of it inside the
  // bounds and within the room BorderWidth reserves.
  canvas.StrokeRect(Bounds().Inset(0.5, 0.5));
  canvas.Restore();
}

double ScrollView::Overflow(bool vertical) const {
  View* doc = DocumentView();
  if (!doc)
    return 0;
  const gfx::Rect visible = clip_->Bounds();
  return vertical ? std::max(0.0, doc->Frame().Height() - visible.Height())
                  : std::max(0.0, doc->Frame().Width() - visible.Width());
}

void ScrollView::ReflectScrolledClipView() {
  View* doc = DocumentView();
  if (!doc)
    return;
  const gfx::Rect visible = clip_->Bounds();
  const double overflowY = Overflow(true), overflowX = Overflow(false);
  // Scroller values run from 0 at the top to 1 at the bottom, while an unflipped origin counts
  // from the bottom. For a document 500 high in a clip view of 100 with origin y 300, the overflow
  // is 400, top is 100, the value 0.25 and the knob 0.2.
  const double top = clip_->IsFlipped() ? visible.Y() : overflowY - visible.Y();
  vertical_->SetKnobProportion(doc->Frame().Height() > 0 ? visible.Height() / doc->Frame().Height()
                                                         : 1);
  vertical_->SetValue(overflowY > 0 ? top / overflowY : 0);
  horizontal_->SetKnobProportion(doc->Frame().Width() > 0 ? visible.Width() / doc->Frame().Width()
                                                          : 1);
  horizontal_->SetValue(overflowX > 0 ? visible.X() / overflowX : 0);
}

bool ScrollView::RespondsToAction(std::string_view action) const {
  return action == kScrollerAction;
}

void ScrollView::PerformAction(std::string_view /*action*/, Responder* sender) {
  gfx::Point origin = clip_->Bounds().origin;
  if (sender == vertical_.get()) {
    const double top = vertical_->Value() * Overflow(true);
    // The inverse of ReflectScrolledClipView: a value of 0.25 with an overflow of 400 gives top
    // 100, so y is 100 when flipped and 300 when not. The other axis keeps its origin.
    origin.y = clip_->IsFlipped() ? top : Overflow(true) - top;
  } else if (sender == horizontal_.get()) {
    origin.x = horizontal_->Value() * Overflow(false);
  } else {
    return;
  }
  clip_->ScrollToPoint(origin);
}

void ScrollView::ResizeSubviewsWithOldSize(gfx::Size) {
  Tile();
}

void ScrollView::ScrollWheel(const Event& event) {
  if (!DocumentView()) {
    View::ScrollWheel(event);
    return;
  }
  // A plain wheel reports lines: a delta of 2 moves 20 points, taking y from 100 to 80 in a
  // flipped clip view and to 120 in an unflipped one.
  const double factor = event.HasPreciseScrollingDeltas() ? 1 : kLineScroll;
  const double dx = event.ScrollingDeltaX() * factor;
  double dy = event.ScrollingDeltaY() * factor;
  // A positive delta scrolls towards the top of the document.
  if (!clip_->IsFlipped())
    dy = -dy;
  gfx::Point origin = clip_->Bounds().origin;
  clip_->ScrollToPoint(gfx::Point{origin.x - dx, origin.y - dy});
  // The wheel bypasses the scrollers, so their values are brought up to date here.
  ReflectScrolledClipView();
}

}  // namespace appkit
