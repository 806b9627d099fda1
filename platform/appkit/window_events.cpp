/*
 * Routes each event given to SendEvent by its type, holding shared pointers to the window and to
 * most targets, since a handler may drop them. A press records its view in mouseDownView_, which
 * drags reuse and a release clears. Moves and drags go through UpdateTracking, which compares each
 * area's stored inside flag with the pointer and reports the differences; moves then reach
 * UpdateCursorRects, which rebuilds the rectangles only after an invalidation. CollectWindowViews
 * supplies the view order for these walks.
 */
#include "platform/appkit/window.h"

#include <memory>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/control.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window_delegate.h"

// The window's event dispatch: mouse events to the view under the pointer (drags and releases to
// the view that got the press), keys to the first responder, tracking areas and cursor rectangles.

namespace appkit {
namespace {

// Every view of a tree, parents before children, subviews in order (back to front).
void CollectEventViews(View* view, std::vector<View*>* out) {
  // The list holds raw pointers, so it is good only while the tree stays unchanged.
  out->push_back(view);
  for (const auto& subview : view->Subviews())
    CollectEventViews(subview.get(), out);
}

}  // namespace

void Window::CollectWindowViews(std::vector<View*>* out) const {
  if (contentView_)
    CollectEventViews(contentView_.get(), out);
  // The toolbar strip comes last and so counts as in front of the content, in line with
  // MouseTarget, which asks it first.
  if (toolbar_)
    CollectEventViews(toolbar_->StripView(), out);
}

bool Window::PerformKeyEquivalent(const Event& event) {
  // Other flag bits are masked out, so only these four modifiers stop a Return from counting as
  // plain.
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  const bool isReturn = event.KeyCode() == kKeyReturn || event.KeyCode() == kKeyKeypadEnter;
  // Excluding the window itself is what allows the cast below: a first responder other than the
  // window is taken to be a View.
  if (isReturn && held == 0 && firstResponder_ && firstResponder_ != this) {
    // Return presses the button the focus ring is on, as Space does, rather than the default
    // button elsewhere in the window; a view that answers Return itself (a link) takes it.
    auto* focused = static_cast<View*>(firstResponder_);
    // Pressing the button may run code that removes it from the window; this keeps it alive until
    // the call returns.
    std::shared_ptr<View> keep = focused->shared_from_this();
    Control* control = focused->AsControl();
    Button* button = control ? control->AsButton() : nullptr;
    if (button && button->IsEnabled() && button->PressesOnReturn()) {
      button->PressFromKeyboard();
      return true;
    }
    if (focused->TakesReturnWhenFocused()) {
      focused->KeyDown(event);
      return true;
    }
  }
  return contentView_ && contentView_->PerformKeyEquivalent(event);
}

void Window::KeyDown(const Event& event) {
  // With a delegate, Escape ends here whatever modifiers are held; without one it goes on to
  // Responder::KeyDown.
  if (event.KeyCode() == kKeyEscape && delegate_) {
    delegate_->Cancel(*this);
    return;
  }
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  // Tab with Control, Option or Command held is not taken here. A plain Tab or Shift-Tab is used
  // up even when no view accepts the focus, as the result of the selection is ignored.
  if (event.KeyCode() == kKeyTab && (held == 0 || held == kShiftModifier)) {
    if (held == 0)
      SelectNextKeyView();
    else
      SelectPreviousKeyView();
    return;
  }
  Responder::KeyDown(event);
}

View* Window::MouseTarget(const Event& event) {
  if (toolbar_ && ToolbarHeight() > 0)
    if (View* hit = toolbar_->StripView()->HitTest(event.LocationInWindow()))
      return hit;
  return contentView_ ? contentView_->HitTest(event.LocationInWindow()) : nullptr;
}

void Window::SendEvent(const Event& event) {
  APPKIT_CHECK_MAIN_THREAD();
  // Only mouse events are dropped; keys still reach the first responder.
  if (ignoresMouseEvents_ && event.IsMouseEvent())
    return;
  // Locking the weak pointer gives null, where shared_from_this would throw, for a window that no
  // shared pointer owns.
  std::shared_ptr<Window> keep = weak_from_this().lock();
  Responder* keys = firstResponder_ ? firstResponder_ : this;
  switch (event.Type()) {
    case EventType::kLeftMouseDown:
    case EventType::kRightMouseDown:
    case EventType::kOtherMouseDown: {
      // The window becomes key before the hit test, so the target is looked up in the state this
      // leaves behind.
      if (!IsKeyWindow() && CanBecomeKeyWindow())
        MakeKeyAndOrderFront();
      View* view = MouseTarget(event);
      mouseDownView_ = view;
      if (!view)
        return;
      std::shared_ptr<View> hold = view->shared_from_this();
      if (event.Type() == EventType::kLeftMouseDown) {
        // Focus moves before the press is delivered, and only for the left button. The view gets
        // its MouseDown even if MakeFirstResponder fails.
        if (view->TakesFocusOnClick() && view->AcceptsFirstResponder())
          MakeFirstResponder(view);
        view->MouseDown(event);
      } else if (event.Type() == EventType::kRightMouseDown) {
        view->RightMouseDown(event);
      } else {
        view->OtherMouseDown(event);
      }
      return;
    }
    case EventType::kLeftMouseUp:
    case EventType::kRightMouseUp:
    case EventType::kOtherMouseUp: {
      View* view = mouseDownView_ ? mouseDownView_ : MouseTarget(event);
      // Cleared before the handler runs, so an event sent from inside it finds no press under way.
      mouseDownView_ = nullptr;
      if (!view)
        return;
      std::shared_ptr<View> hold = view->shared_from_this();
      if (event.Type() == EventType::kLeftMouseUp)
        view->MouseUp(event);
      else if (event.Type() == EventType::kRightMouseUp)
        view->RightMouseUp(event);
      else
        view->OtherMouseUp(event);
      return;
    }
    case EventType::kLeftMouseDragged:
    case EventType::kRightMouseDragged:
    case EventType::kOtherMouseDragged: {
      // Tracking handlers run first, so the target is read only afterwards.
      UpdateTracking(event, /*dragging=*/true);
      View* view = mouseDownView_ ? mouseDownView_ : MouseTarget(event);
      if (!view)
        return;
      std::shared_ptr<View> hold = view->shared_from_this();
      if (event.Type() == EventType::kLeftMouseDragged)
        view->MouseDragged(event);
      else if (event.Type() == EventType::kRightMouseDragged)
        view->RightMouseDragged(event);
      else
        view->OtherMouseDragged(event);
      return;
    }
    case EventType::kMouseMoved:
      UpdateTracking(event, /*dragging=*/false);
      // Running after UpdateTracking gives a cursor rectangle under the pointer the last word over
      // a cursor set by a CursorUpdate handler.
      UpdateCursorRects(event.LocationInWindow());
      return;
    case EventType::kMouseEntered:
    case EventType::kMouseExited:
    case EventType::kCursorUpdate:
      if (event.GetTrackingArea() && event.GetTrackingArea()->Owner()) {
        View* owner = event.GetTrackingArea()->Owner();
        if (event.Type() == EventType::kMouseEntered)
          owner->MouseEntered(event);
        else if (event.Type() == EventType::kMouseExited)
          owner->MouseExited(event);
        else
          owner->CursorUpdate(event);
      }
      return;
    case EventType::kScrollWheel:
      // Scrolling follows the pointer even while a press is held, ignoring mouseDownView_.
      if (View* view = MouseTarget(event)) {
        std::shared_ptr<View> hold = view->shared_from_this();
        view->ScrollWheel(event);
      }
      return;
    case EventType::kKeyDown:
      keys->KeyDown(event);
      return;
    case EventType::kKeyUp:
      keys->KeyUp(event);
      return;
    case EventType::kFlagsChanged:
      keys->FlagsChanged(event);
      return;
    default:
      return;
  }
}

void Window::UpdateTracking(const Event& event, bool dragging) {
  const Application& app = Application::Shared();
  // Deliveries are gathered first and made after the walk, because a handler may change the views
  // or areas being walked. The shared pointers keep area and owner alive until then.
  struct Pending {
    EventType type;
    std::shared_ptr<TrackingArea> area;
    std::shared_ptr<View> view;
  };
  std::vector<Pending> pending;
  std::vector<View*> views;
  CollectWindowViews(&views);
  for (View* view : views) {
    for (const auto& area : view->TrackingAreas()) {
      const uint32_t o = area->Options();
      // A skipped area keeps its old inside flag, so a crossing made during the drag is reported
      // by the first later move that finds it.
      if (dragging && !(o & kTrackingEnabledDuringMouseDrag))
        continue;
      // One satisfied condition is enough. An inactive area counts as outside, so one tied to the
      // key window gets its exit on the next move after the window stops being key.
      bool active = (o & kTrackingActiveAlways) ||
                    ((o & kTrackingActiveInActiveApp) && app.IsActive()) ||
                    ((o & kTrackingActiveInKeyWindow) && IsKeyWindow()) ||
                    ((o & kTrackingActiveWhenFirstResponder) && firstResponder_ == view);
      gfx::Rect rect = (o & kTrackingInVisibleRect) ? view->VisibleRect() : area->Rect();
      gfx::Point local = view->ConvertPointFromView(event.LocationInWindow(), nullptr);
      const bool inside = active && !view->IsHiddenOrHasHiddenAncestor() &&
                          rect.ContainsMouse(local, view->IsFlipped());
      std::shared_ptr<View> owner = area->Owner() ? area->Owner()->shared_from_this() : nullptr;
      // Only a change of the flag is reported. For an area spanning x 10 to 20, moves to 5, 15, 17
      // and 25 give nothing, an entry, nothing and an exit. The flag changes even when there is no
      // owner to tell.
      if (inside != area->IsInside()) {
        area->SetInside(inside);
        if (o & kTrackingMouseEnteredAndExited)
          pending.push_back(
              {inside ? EventType::kMouseEntered : EventType::kMouseExited, area, owner});
        if (inside && (o & kTrackingCursorUpdate))
          pending.push_back({EventType::kCursorUpdate, area, owner});
      }
      // Queued after the entry, so a view hears MouseEntered before the first MouseMoved.
      if (inside && (o & kTrackingMouseMoved) && event.Type() == EventType::kMouseMoved)
        pending.push_back({EventType::kMouseMoved, area, owner});
    }
  }
  for (const Pending& p : pending) {
    if (!p.view)
      continue;
    if (p.type == EventType::kMouseMoved) {
      p.view->MouseMoved(event);
      continue;
    }
    Event e = Event::EnterExitEvent(p.type, event.LocationInWindow(), event.ModifierFlags(),
                                    event.TimestampMs(), this, p.area.get());
    if (p.type == EventType::kMouseEntered)
      p.view->MouseEntered(e);
    else if (p.type == EventType::kMouseExited)
      p.view->MouseExited(e);
    else
      p.view->CursorUpdate(e);
  }
}

void Window::ExitTrackingAreas(const Event& event) {
  std::vector<std::pair<std::shared_ptr<TrackingArea>, std::shared_ptr<View>>> exits;
  std::vector<View*> views;
  CollectWindowViews(&views);
  for (View* view : views) {
    for (const auto& area : view->TrackingAreas()) {
      if (!area->IsInside())
        continue;
      // Cleared even for areas that asked for no exit event, so the next UpdateTracking that finds
      // the pointer inside treats it as a fresh entry.
      area->SetInside(false);
      if ((area->Options() & kTrackingMouseEnteredAndExited) && area->Owner())
        exits.emplace_back(area, area->Owner()->shared_from_this());
    }
  }
  for (auto& [area, owner] : exits)
    owner->MouseExited(Event::EnterExitEvent(EventType::kMouseExited, event.LocationInWindow(),
                                             event.ModifierFlags(), event.TimestampMs(), this,
                                             area.get()));
}

void Window::InvalidateCursorRectsForView(View*) {
  // One flag covers the whole window: whichever view asks, the next mouse move rebuilds the
  // rectangles of all views.
  cursorRectsValid_ = false;
}

void Window::UpdateCursorRects(gfx::Point location) {
  std::vector<View*> views;
  CollectWindowViews(&views);
  if (!cursorRectsValid_) {
    // Set before the rebuild, so an invalidation made from within ResetCursorRects survives and
    // causes another rebuild on the next move.
    cursorRectsValid_ = true;
    for (View* view : views) {
      view->DiscardCursorRects();
      // Hidden views have their rectangles discarded but not refilled.
      if (!view->IsHiddenOrHasHiddenAncestor())
        view->ResetCursorRects();
    }
  }
  std::shared_ptr<Cursor> found;
  for (View* view : views) {  // later views are in front
    gfx::Point local = view->ConvertPointFromView(location, nullptr);
    for (const View::CursorRect& cr : view->CursorRects())
      if (cr.rect.ContainsMouse(local, view->IsFlipped()))
        found = cr.cursor;
  }
  if (found) {
    found->Set();
    // Remembers that a rectangle set the cursor, so the arrow is restored once on leaving it and a
    // cursor set by other means is then left alone.
    cursorFromRect_ = true;
  } else if (cursorFromRect_) {
    Cursor::Arrow()->Set();
    cursorFromRect_ = false;
  }
}

}  // namespace appkit
