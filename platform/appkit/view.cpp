/*
 * Implements a tree of rectangular views: geometry, redraw marks, coordinate conversion, hit
 * testing and automatic resizing. A parent owns its subviews through shared pointers, while the
 * link back up is a raw pointer that insertion, removal and destruction keep in step. Most queries
 * climb those links to find the window, a hidden ancestor or the transform to window coordinates.
 * Changes to geometry or visibility mark areas as needing display and ask the window to schedule
 * drawing. Code that calls overridable hooks on subviews walks a copy of the list, since a hook
 * may change it.
 */
#include "platform/appkit/view.h"

#include <algorithm>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/tool_tip_controller.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"

namespace appkit {

View::View(const gfx::Rect& frame) : frame_(frame) {
  APPKIT_CHECK_MAIN_THREAD();
}

View::~View() {
  // Subviews may be held elsewhere and outlive this view, so their raw pointers to it must be
  // cleared.
  for (const auto& subview : subviews_)
    subview->superview_ = nullptr;
}

void View::SetFrame(const gfx::Rect& frame) {
  APPKIT_CHECK_MAIN_THREAD();
  if (frame == frame_)
    return;
  // The old frame is needed twice after the assignment: its size for laying out subviews, and its
  // area for redrawing what the view uncovered. The new frame must be stored first, because
  // subviews read it while resizing.
  const gfx::Rect old = frame_;
  frame_ = frame;
  if (!(old.size == frame.size) && autoresizesSubviews_)
    ResizeSubviewsWithOldSize(old.size);
  if (superview_)
    superview_->SetNeedsDisplayInRect(old.Union(frame));
  SetNeedsDisplay(true);
  if (postsFrameChanged_)
    NotificationCenter::Default().Post(kViewFrameDidChangeNotification, this);
}

void View::SetFrameOrigin(gfx::Point origin) {
  SetFrame(gfx::Rect(origin, frame_.size));
}

void View::SetFrameSize(gfx::Size size) {
  SetFrame(gfx::Rect(frame_.origin, size));
}

void View::SetBoundsOrigin(gfx::Point origin) {
  APPKIT_CHECK_MAIN_THREAD();
  if (origin == boundsOrigin_)
    return;
  boundsOrigin_ = origin;
  SetNeedsDisplay(true);
  if (postsBoundsChanged_)
    NotificationCenter::Default().Post(kViewBoundsDidChangeNotification, this);
}

gfx::Rect View::VisibleRect() const {
  if (!GetWindow() || IsHiddenOrHasHiddenAncestor())
    return gfx::Rect();
  // Each ancestor's bounds are converted into this view's coordinates and cut away from the
  // result, so the answer is what no ancestor clips. The walk ends early once nothing is left.
  gfx::Rect visible = Bounds();
  for (const View* a = superview_; a && !visible.IsEmpty(); a = a->superview_)
    visible = visible.Intersection(ConvertRectFromView(a->Bounds(), a));
  return visible;
}

void View::AddSubview(std::shared_ptr<View> view) {
  AddSubview(std::move(view), ViewOrdering::kAbove, nullptr);
}

void View::AddSubview(std::shared_ptr<View> view, ViewOrdering ordering, View* relativeTo) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!view || view.get() == this || IsDescendantOf(view.get()))
    return;  // a view cannot hold itself or one of its ancestors
  // Detaching comes before the index is worked out. When the view is only being reordered within
  // this parent, its removal shifts the others, and an index taken earlier could be off by one.
  if (view->superview_)
    view->RemoveFromSuperview();
  size_t index = ordering == ViewOrdering::kAbove ? subviews_.size() : 0;
  // If relativeTo is not a subview here, the default stands: the end of the list for above, the
  // start for below.
  if (relativeTo) {
    for (size_t i = 0; i < subviews_.size(); ++i) {
      if (subviews_[i].get() == relativeTo) {
        index = ordering == ViewOrdering::kAbove ? i + 1 : i;
        break;
      }
    }
  }
  InsertSubview(std::move(view), index);
}

void View::InsertSubview(std::shared_ptr<View> view, size_t index) {
  View* added = view.get();
  subviews_.insert(subviews_.begin() + static_cast<ptrdiff_t>(index), std::move(view));
  // The parent link must be set before the hooks run, so that they can find the superview and the
  // window.
  added->superview_ = this;
  added->ViewDidMoveToSuperview();
  if (GetWindow())
    added->NotifyMovedToWindow();
  added->SetNeedsDisplay(true);
}

void View::RemoveFromSuperview() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!superview_)
    return;
  // The parent's list may hold the last reference; without this one, erasing the entry would
  // destroy the view in the middle of the method. It requires that the view is owned by a shared
  // pointer.
  std::shared_ptr<View> keep = shared_from_this();
  Window* window = GetWindow();
  // The window is told while the view is still attached, and the pointer is kept because GetWindow
  // can no longer find it through the superview afterwards.
  if (window)
    window->ViewWillLeave(this);
  View* parent = superview_;
  std::erase_if(parent->subviews_,
                [this](const std::shared_ptr<View>& v) { return v.get() == this; });
  superview_ = nullptr;
  // frame_ is in the parent's coordinates, so it names exactly the area that was uncovered.
  parent->SetNeedsDisplayInRect(frame_);
  ViewDidMoveToSuperview();
  if (window)
    NotifyMovedToWindow();
}

void View::NotifyMovedToWindow() {
  // The copy also keeps each subview alive if a hook removes it. Parents are notified before their
  // children.
  std::vector<std::shared_ptr<View>> subviews = subviews_;
  ViewDidMoveToWindow();
  UpdateTrackingAreas();
  for (const auto& subview : subviews)
    subview->NotifyMovedToWindow();
}

// A view counts as its own descendant.
bool View::IsDescendantOf(const View* ancestor) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == ancestor)
      return true;
  return false;
}

// Climbs to the nearest view with a window pointer of its own, so views below it need not store
// one.
Window* View::GetWindow() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->window_)
      return v->window_;
  return nullptr;
}

// Searches depth first, starting with this view, so the first match in subview order wins when
// tags repeat.
View* View::ViewWithTag(int64_t tag) {
  if (tag_ == tag)
    return this;
  for (const auto& subview : subviews_)
    if (View* found = subview->ViewWithTag(tag))
      return found;
  return nullptr;
}

void View::SetHidden(bool hidden) {
  APPKIT_CHECK_MAIN_THREAD();
  if (hidden == hidden_)
    return;
  hidden_ = hidden;
  if (hidden) {
    if (Window* window = GetWindow())
      window->ViewWillLeave(this);
  }
  // The superview has to redraw what lies behind the view, whether it appears or disappears.
  if (superview_)
    superview_->SetNeedsDisplayInRect(frame_);
  if (!hidden)
    SetNeedsDisplay(true);
  // Only this view gets the hook; its subviews keep their own hidden flag and learn of a hidden
  // ancestor by asking.
  if (hidden)
    ViewDidHide();
  else
    ViewDidUnhide();
}

bool View::InLiveResize() const {
  const Window* window = GetWindow();
  return window && window->InLiveResize();
}

void View::SetWantsLayer(bool wants) {
  if (wants == WantsLayer())
    return;
  layer_ = wants ? std::make_unique<Layer>() : nullptr;
  SetNeedsDisplay(true);
}

bool View::IsHiddenOrHasHiddenAncestor() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->hidden_)
      return true;
  return false;
}

void View::SetToolTip(const std::string& toolTip) {
  APPKIT_CHECK_MAIN_THREAD();
  toolTip_ = toolTip;
  if (!toolTip_.empty())
    ToolTipController::Shared().Install();
}

void View::SetNextKeyView(View* next) {
  APPKIT_CHECK_MAIN_THREAD();
  // The old neighbour's back link is cleared only if it still points here, since another view may
  // have claimed it since. Both directions are weak, so the key loop keeps no view alive.
  if (View* old = nextKeyView_.lock().get(); old && old->PreviousKeyView() == this)
    old->previousKeyView_.reset();
  nextKeyView_ = next ? next->weak_from_this() : std::weak_ptr<View>();
  if (next)
    next->previousKeyView_ = weak_from_this();
}

bool View::CanBecomeKeyView() {
  return AcceptsFirstResponder() && IsEnabled() && !IsHiddenOrHasHiddenAncestor() && GetWindow();
}

UndoManager* View::GetUndoManager() {
  return undoManager_ ? undoManager_.get() : Responder::GetUndoManager();
}

void View::SetEnabled(bool enabled) {
  APPKIT_CHECK_MAIN_THREAD();
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  SetNeedsDisplay(true);
}

void View::SetFocusRingType(FocusRingType type) {
  focusRingType_ = type;
  // The ring lies outside the view: the superview draws over it.
  if (superview_)
    superview_->SetNeedsDisplay(true);
  SetNeedsDisplay(true);
}

void View::SetNeedsDisplay(bool needsDisplay) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!needsDisplay) {
    ClearDisplayMarks();
    return;
  }
  needsDisplay_ = true;
  // The whole bounds replace the smaller rectangles collected so far, which they cover.
  invalidRects_.assign(1, Bounds());
  if (Window* window = GetWindow())
    window->ScheduleDisplay();
}

void View::SetNeedsDisplayInRect(const gfx::Rect& rect) {
  APPKIT_CHECK_MAIN_THREAD();
  // Parts outside the bounds are dropped, and a rectangle entirely outside neither marks the view
  // nor schedules drawing.
  gfx::Rect inside = rect.Intersection(Bounds());
  if (inside.IsEmpty())
    return;
  needsDisplay_ = true;
  invalidRects_.push_back(inside);
  if (Window* window = GetWindow())
    window->ScheduleDisplay();
}

void View::ClearDisplayMarks() {
  needsDisplay_ = false;
  invalidRects_.clear();
}

void View::DrawRect(gfx::Canvas&, const gfx::Rect&) {}

gfx::AffineTransform View::TransformToSuperview() const {
  // A window's base coordinates count y upwards, like an unflipped view.
  const bool parentFlipped = superview_ ? superview_->IsFlipped() : false;
  const double dx = frame_.X() - boundsOrigin_.x;
  if (IsFlipped() == parentFlipped)
    return gfx::AffineTransform::Translation(dx, frame_.Y() - boundsOrigin_.y);
  // Opposite orientations mirror y. With frame y 10, height 50 and bounds origin 0, local y 0 maps
  // to 60 and local y 50 to 10.
  return gfx::AffineTransform{1, 0, 0, -1, dx, frame_.Y() + frame_.Height() + boundsOrigin_.y};
}

gfx::AffineTransform View::TransformToWindow() const {
  // Goes outwards one level at a time: this view's transform applies first, then each ancestor's.
  gfx::AffineTransform t = TransformToSuperview();
  for (const View* v = superview_; v; v = v->superview_)
    t = t.Concat(v->TransformToSuperview());
  return t;
}

gfx::Point View::ConvertPointFromView(gfx::Point point, const View* from) const {
  if (from == this)
    return point;
  // A null view stands for window coordinates. Other conversions pass through the window, so both
  // views should share one tree.
  gfx::Point inWindow = from ? from->TransformToWindow().Apply(point) : point;
  gfx::AffineTransform toThis;
  (void)TransformToWindow().Invert(&toThis);  // a singular transform leaves the identity
  return toThis.Apply(inWindow);
}

gfx::Point View::ConvertPointToView(gfx::Point point, const View* to) const {
  gfx::Point inWindow = TransformToWindow().Apply(point);
  if (!to)
    return inWindow;
  return to->ConvertPointFromView(inWindow, nullptr);
}

gfx::Rect View::ConvertRectFromView(const gfx::Rect& rect, const View* from) const {
  if (from == this)
    return rect;
  gfx::Rect inWindow = from ? from->TransformToWindow().ApplyToRect(rect) : rect;
  gfx::AffineTransform toThis;
  (void)TransformToWindow().Invert(&toThis);  // a singular transform leaves the identity
  return toThis.ApplyToRect(inWindow);
}

gfx::Rect View::ConvertRectToView(const gfx::Rect& rect, const View* to) const {
  gfx::Rect inWindow = TransformToWindow().ApplyToRect(rect);
  if (!to)
    return inWindow;
  return to->ConvertRectFromView(inWindow, nullptr);
}

double View::BackingScaleFactor() const {
  if (Window* window = GetWindow())
    return window->BackingScaleFactor();
  // Without a window the main screen's factor is used, but not below 1; without a screen it is 1.
  Screen* screen = Screen::Main();
  return screen ? std::max(1.0, screen->BackingScaleFactor()) : 1.0;
}

gfx::Rect View::ConvertRectToBacking(const gfx::Rect& rect) const {
  return rect.Scaled(BackingScaleFactor());
}

gfx::Rect View::ConvertRectFromBacking(const gfx::Rect& rect) const {
  return rect.Scaled(1 / BackingScaleFactor());
}

View* View::HitTest(gfx::Point pointInSuperview) {
  if (hidden_)
    return nullptr;
  // The point is in the superview's coordinates, so the superview's orientation applies to the
  // frame test, not this view's.
  const bool parentFlipped = superview_ ? superview_->IsFlipped() : false;
  if (!frame_.ContainsMouse(pointInSuperview, parentFlipped))
    return nullptr;
  gfx::AffineTransform toLocal;
  (void)TransformToSuperview().Invert(&toLocal);  // a singular transform leaves the identity
  gfx::Point local = toLocal.Apply(pointInSuperview);
  // Later subviews lie above earlier ones, so the search runs backwards. A subview part sticking
  // out of this view's frame is not hit, because the frame test above has already failed there.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (View* hit = (*it)->HitTest(local))
      return hit;
  return this;
}

bool View::PerformKeyEquivalent(const Event& event) {
  // Handling the key may change the subview list, so the loop uses a copy that also keeps the
  // views alive.
  std::vector<std::shared_ptr<View>> subviews = subviews_;
  for (const auto& subview : subviews)
    if (!subview->IsHidden() && subview->PerformKeyEquivalent(event))
      return true;
  return false;
}

// A responder set explicitly takes precedence over the superview. The window comes last, which
// makes a top view pass events on to it.
Responder* View::NextResponder() const {
  if (Responder* set = Responder::NextResponder())
    return set;
  if (superview_)
    return superview_;
  return window_;
}

void View::AddTrackingArea(std::shared_ptr<TrackingArea> area) {
  APPKIT_CHECK_MAIN_THREAD();
  if (area)
    trackingAreas_.push_back(std::move(area));
}

void View::RemoveTrackingArea(const TrackingArea* area) {
  APPKIT_CHECK_MAIN_THREAD();
  std::erase_if(trackingAreas_,
                [area](const std::shared_ptr<TrackingArea>& a) { return a.get() == area; });
}

void View::AddCursorRect(const gfx::Rect& rect, std::shared_ptr<Cursor> cursor) {
  if (cursor && !rect.IsEmpty())
    cursorRects_.push_back(CursorRect{rect, std::move(cursor)});
}

void View::ResizeSubviewsWithOldSize(gfx::Size oldSize) {
  // The copy guards against resize overrides that add or remove subviews.
  std::vector<std::shared_ptr<View>> subviews = subviews_;
  for (const auto& subview : subviews)
    subview->ResizeWithOldSuperviewSize(oldSize);
}

namespace {

// Spreads `delta` over the flexible parts of one axis (leading margin, size, trailing margin) in
// proportion to their current lengths, or evenly when those are all zero.
void Distribute(double delta, const bool flexible[3], const double lengths[3], double out[3]) {
  double total = 0;
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    out[i] = 0;
    if (flexible[i]) {
      // A negative length, such as the margin of a view that overhangs its superview, counts as
      // zero so that it gets no negative share.
      total += std::max(0.0, lengths[i]);
      ++count;
    }
  }
  if (count == 0)
    return;
  for (int i = 0; i < 3; ++i) {
    if (!flexible[i])
      continue;
    // For a delta of 30 and lengths 10, 60 and 30 with the last two flexible, the total is 90: the
    // size grows by 20 and the trailing margin by 10.
    out[i] = total > 0 ? delta * std::max(0.0, lengths[i]) / total : delta / count;
  }
}

}  // namespace

void View::ResizeWithOldSuperviewSize(gfx::Size oldSuperviewSize) {
  if (!superview_ || autoresizingMask_ == kViewNotSizable)
    return;
  // The superview has already stored its new frame, so the difference from the old size passed in
  // is the growth to share out.
  const gfx::Size newSize = superview_->Frame().size;
  gfx::Rect f = frame_;
  {
    const bool flexible[3] = {(autoresizingMask_ & kViewMinXMargin) != 0,
                              (autoresizingMask_ & kViewWidthSizable) != 0,
                              (autoresizingMask_ & kViewMaxXMargin) != 0};
    // The trailing margin is measured against the old width, because frame_ still reflects the old
    // layout.
    const double lengths[3] = {f.X(), f.Width(), oldSuperviewSize.width - f.X() - f.Width()};
    double grow[3];
    Distribute(newSize.width - oldSuperviewSize.width, flexible, lengths, grow);
    f.origin.x += grow[0];
    // The width stops at zero when the superview shrinks by more than the view can give. The
    // trailing share, grow[2], needs no step of its own: it is the space left over.
    f.size.width = std::max(0.0, f.size.width + grow[1]);
  }
  {
    const bool flexible[3] = {(autoresizingMask_ & kViewMinYMargin) != 0,
                              (autoresizingMask_ & kViewHeightSizable) != 0,
                              (autoresizingMask_ & kViewMaxYMargin) != 0};
    // The vertical axis works the same way, with the minimum margin on the side of smaller y,
    // whichever way the superview is flipped.
    const double lengths[3] = {f.Y(), f.Height(), oldSuperviewSize.height - f.Y() - f.Height()};
    double grow[3];
    Distribute(newSize.height - oldSuperviewSize.height, flexible, lengths, grow);
    f.origin.y += grow[0];
    f.size.height = std::max(0.0, f.size.height + grow[1]);
  }
  // SetFrame carries a size change on to this view's own subviews, and does nothing if the frame
  // came out the same.
  SetFrame(f);
}

}  // namespace appkit
