#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/responder.h"
#include "platform/appkit/tracking_area.h"
#include "platform/graphics/affine_transform.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace gfx {
class Canvas;
}

namespace appkit {

class Control;
class Cursor;
class DraggingDestination;
class DraggingSession;
class DraggingSource;
struct DraggingItem;
class ScrollView;
class UndoManager;
class Window;

// Posted with the view as object when its frame changes (when it posts frame changes).
constexpr char kViewFrameDidChangeNotification[] = "NSViewFrameDidChangeNotification";
// Posted with the view as object when its bounds origin moves (a clip view scrolling).
constexpr char kViewBoundsDidChangeNotification[] = "NSViewBoundsDidChangeNotification";

// Autoresizing mask bits: which margins and dimensions follow the superview's size.
constexpr uint32_t kViewNotSizable = 0;
constexpr uint32_t kViewMinXMargin = 1;
constexpr uint32_t kViewWidthSizable = 2;
constexpr uint32_t kViewMaxXMargin = 4;
constexpr uint32_t kViewMinYMargin = 8;
constexpr uint32_t kViewHeightSizable = 16;
constexpr uint32_t kViewMaxYMargin = 32;

enum class ViewOrdering { kBelow, kAbove };

// How a view shows that it has the keyboard focus: as the view's kind does by itself (default), not
// at all, or by a ring in the focus-indicator colour drawn round it (for the document view of a
// scroll view: round the scroll view) while it is first responder.
enum class FocusRingType { kDefault = 0, kNone = 1, kExterior = 2 };
// The frame drawn round a box or a scroll view, numbered as the platform numbers them.
enum class BorderType : int { kNoBorder = 0, kLineBorder = 1, kBezelBorder = 2 };

// A rectangle of a window: a node of the window's view tree that draws itself, takes events and
// holds subviews. Its frame is in its superview's coordinates; its bounds (same size, movable
// origin for scrolling) define its own. A flipped view counts y downwards from its top, an
// unflipped one upwards from its bottom. A superview owns its subviews (shared pointers, so a view
// may be moved between parents); back-links are plain pointers. Controls are subclasses that
// override the event handlers, DrawRect and the inspection hooks. Main thread only.
class View : public Responder, public std::enable_shared_from_this<View> {
 public:
  explicit View(const gfx::Rect& frame = gfx::Rect());
  ~View() override;

  // --- Inspection: the kind shown in tree dumps, and what a control shows or holds.
  virtual const char* ClassName() const { return "View"; }
  // The title, label or value a user sees; empty for plain views.
  virtual std::string InspectionText() const { return std::string(); }
  // A check or selection state; none for plain views.
  virtual std::optional<int> InspectionState() const { return std::nullopt; }
  // The view as a control (font, value, action), or null for a view that is none.
  virtual Control* AsControl() { return nullptr; }
  const Control* AsControl() const { return const_cast<View*>(this)->AsControl(); }
  // The view as a scroll view, or null.
  virtual ScrollView* AsScrollView() { return nullptr; }

  // --- Geometry.
  const gfx::Rect& Frame() const { return frame_; }
  void SetFrame(const gfx::Rect& frame);
  void SetFrameOrigin(gfx::Point origin);
  void SetFrameSize(gfx::Size size);
  // The view's own coordinate system: its origin (moved by scrolling) and the frame's size.
  gfx::Rect Bounds() const { return gfx::Rect(boundsOrigin_, frame_.size); }
  void SetBoundsOrigin(gfx::Point origin);
  virtual bool IsFlipped() const { return flipped_; }
  void SetFlipped(bool flipped) { flipped_ = flipped; }
  // The part of the bounds not clipped away by the ancestors; empty when the view is not in a
  // window or is hidden.
  gfx::Rect VisibleRect() const;

  // --- Tree.
  View* Superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& Subviews() const { return subviews_; }
  // Appends the view (frontmost), taking it from its old superview.
  void AddSubview(std::shared_ptr<View> view);
  // Inserts the view just above or below `relativeTo` (null: above all or below all).
  void AddSubview(std::shared_ptr<View> view, ViewOrdering ordering, View* relativeTo);
  void RemoveFromSuperview();
  bool IsDescendantOf(const View* ancestor) const;
  // The window whose view tree holds this view; null when detached.
  Window* GetWindow() const;
  // This view or the first descendant (depth first, subviews in order) with the tag.
  View* ViewWithTag(int64_t tag);
  // Called after the view (or an ancestor) moved into another window or out of one.
  virtual void ViewDidMoveToWindow() {}
  virtual void ViewDidMoveToSuperview() {}

  // --- Attributes.
  int64_t Tag() const { return tag_; }
  void SetTag(int64_t tag) { tag_ = tag; }
  // A name the view's client gives it (tables reuse cell views by it); empty by default.
  const std::string& Identifier() const { return identifier_; }
  void SetIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool hidden);
  bool IsHiddenOrHasHiddenAncestor() const;
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  const std::string& ToolTip() const { return toolTip_; }
  // A non-empty tooltip is shown in a pop-up panel after the pointer rests on the view
  // (tool_tip_controller.h).
  void SetToolTip(const std::string& toolTip);
  virtual bool IsOpaque() const { return false; }
  FocusRingType GetFocusRingType() const { return focusRingType_; }
  void SetFocusRingType(FocusRingType type);

  // --- Display. Marking is cheap; the window draws marked views on a later pass of the run loop.
  void SetNeedsDisplay(bool needsDisplay);
  void SetNeedsDisplayInRect(const gfx::Rect& rect);
  bool NeedsDisplay() const { return needsDisplay_; }
  // The rectangles marked since the last drawing, in the view's coordinates.
  const std::vector<gfx::Rect>& InvalidRects() const { return invalidRects_; }
  // Draws the view's own content; the canvas is set up in the view's coordinates and clipped to
  // its bounds. `dirtyRect` is the part that needs drawing.
  virtual void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect);
  // True while DrawRect paints every pixel of the view's bounds with opaque colour: where only
  // such a view changed, the window draws nothing beneath it.
  virtual bool DrawsEveryPixel() const { return false; }
  // How often DrawRect ran (for tests of deferred drawing).
  int DrawCountForTesting() const { return drawCount_; }

  // --- Coordinates. A null view means the window's base coordinates.
  gfx::Point ConvertPointFromView(gfx::Point point, const View* from) const;
  gfx::Point ConvertPointToView(gfx::Point point, const View* to) const;
  gfx::Rect ConvertRectFromView(const gfx::Rect& rect, const View* from) const;
  gfx::Rect ConvertRectToView(const gfx::Rect& rect, const View* to) const;
  // Points to device pixels of the view's window (or the main screen) and back.
  gfx::Rect ConvertRectToBacking(const gfx::Rect& rect) const;
  gfx::Rect ConvertRectFromBacking(const gfx::Rect& rect) const;
  // The backing scale factor of the view's window, else of the main screen; at least 1.
  double BackingScaleFactor() const;
  // The transform from this view's coordinates to its superview's.
  gfx::AffineTransform TransformToSuperview() const;
  // The transform from this view's coordinates to the window's base coordinates.
  gfx::AffineTransform TransformToWindow() const;

  // --- Events. The deepest visible view under a point given in the superview's coordinates.
  virtual View* HitTest(gfx::Point pointInSuperview);
  // Offers the key equivalent to the subviews in order; true when one took it.
  bool PerformKeyEquivalent(const Event& event) override;
  Responder* NextResponder() const override;

  // --- Key-view loop (Window::RecalculateKeyViewLoop, SelectNextKeyView).
  View* NextKeyView() const { return nextKeyView_.lock().get(); }
  View* PreviousKeyView() const { return previousKeyView_.lock().get(); }
  // Links this view to `next` (and `next` back to this one); null unlinks.
  void SetNextKeyView(View* next);
  // Whether Tab may give this view the focus: it takes first responder and is neither hidden nor
  // disabled.
  virtual bool CanBecomeKeyView();
  // Whether the subviews may be key views of their own: a view that draws its parts as subviews
  // (a table's cells) keeps them out of the loop.
  virtual bool HasKeyViewsInside() const { return true; }
  // Whether a click on the view gives it the keyboard focus. Buttons take it only from the
  // keyboard, so that a click leaves a field being edited where it was.
  virtual bool TakesFocusOnClick() const { return true; }
  // Whether a window may open with its focus on this view (Window::SelectInitialKeyView): a view
  // that takes the focus on a click, unless its arrows would change a value the moment the window
  // opens (a slider), before the typist has looked.
  virtual bool SuitsOpeningFocus() const { return TakesFocusOnClick(); }
  // Where the focus ring goes round, in the view's coordinates: the whole view unless the view
  // shows its focus on a part of itself.
  virtual gfx::Rect FocusRingBounds() const { return Bounds(); }
  // Whether the view shows its focus itself (an edited field draws its own ring).
  virtual bool DrawsOwnFocusRing() const { return false; }
  // Whether Return, while the view has the focus, goes to it as a key-down before any key
  // equivalent of the window (its default button): a link opens by it.
  virtual bool TakesReturnWhenFocused() const { return false; }

  // --- Undo: a view with its own undo manager keeps its edits apart from the window's.
  void SetUndoManager(std::shared_ptr<UndoManager> manager) { undoManager_ = std::move(manager); }
  UndoManager* GetUndoManager() override;

  // --- Tracking areas and cursor rectangles.
  void AddTrackingArea(std::shared_ptr<TrackingArea> area);
  void RemoveTrackingArea(const TrackingArea* area);
  const std::vector<std::shared_ptr<TrackingArea>>& TrackingAreas() const { return trackingAreas_; }
  // Called when the visible rectangle may have changed, so that areas can be made again.
  virtual void UpdateTrackingAreas() {}
  void AddCursorRect(const gfx::Rect& rect, std::shared_ptr<Cursor> cursor);
  void DiscardCursorRects() { cursorRects_.clear(); }
  // Called by the window when cursor rectangles are rebuilt: add them with AddCursorRect.
  virtual void ResetCursorRects() {}
  struct CursorRect {
    gfx::Rect rect;
    std::shared_ptr<Cursor> cursor;
  };
  const std::vector<CursorRect>& CursorRects() const { return cursorRects_; }

  // --- Autoresizing.
  uint32_t AutoresizingMask() const { return autoresizingMask_; }
  void SetAutoresizingMask(uint32_t mask) { autoresizingMask_ = mask; }
  bool AutoresizesSubviews() const { return autoresizesSubviews_; }
  void SetAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  // Called when the frame size changed: resizes the subviews by their masks.
  virtual void ResizeSubviewsWithOldSize(gfx::Size oldSize);
  // Applies this view's mask after its superview went from `oldSuperviewSize` to its new size.
  virtual void ResizeWithOldSuperviewSize(gfx::Size oldSuperviewSize);
  void SetPostsFrameChangedNotifications(bool on) { postsFrameChanged_ = on; }
  void SetPostsBoundsChangedNotifications(bool on) { postsBoundsChanged_ = on; }

  // --- Visibility and live resize hooks.
  // Called when this view itself is hidden or shown again (SetHidden).
  virtual void ViewDidHide() {}
  virtual void ViewDidUnhide() {}
  // Whether the view's window is being resized by the user right now.
  bool InLiveResize() const;
  // Called on every view of a window once a user resize ended.
  virtual void ViewDidEndLiveResize() {}

  // --- Layer. A layer-backed view whose WantsUpdateLayer answers true is drawn by setting its
  // layer's contents (UpdateLayer) instead of DrawRect: the contents picture fills the bounds at
  // the layer's opacity.
  struct Layer {
    std::shared_ptr<const gfx::Image> contents;
    double opacity = 1;
  };
  bool WantsLayer() const { return layer_ != nullptr; }
  void SetWantsLayer(bool wants);
  // Null for a view without a layer.
  Layer* GetLayer() const { return layer_.get(); }
  virtual bool WantsUpdateLayer() const { return false; }
  virtual void UpdateLayer() {}

  // --- Drag and drop (dragging.h). A view that takes drops answers AsDraggingDestination and
  // registers the pasteboard types it takes; drags carrying none of them pass it by.
  virtual DraggingDestination* AsDraggingDestination() { return nullptr; }
  void RegisterForDraggedTypes(const std::vector<std::string>& types);
  void UnregisterDraggedTypes() { draggedTypes_.clear(); }
  const std::vector<std::string>& RegisteredDraggedTypes() const { return draggedTypes_; }
  // Begins a drag of the items from this view at the event (a press or drag of the button): the
  // drag pasteboard gets the items and the drag follows the pointer until the button is released
  // (dragging_session.h). Null while another drag runs, without items, or for an event that is
  // not a press or drag of a button.
  std::shared_ptr<DraggingSession> BeginDraggingSession(std::vector<DraggingItem> items,
                                                        const Event& event,
                                                        DraggingSource* source);

 private:
  friend class Window;
  void InsertSubview(std::shared_ptr<View> view, size_t index);
  void DetachFromWindow(Window* oldWindow);
  void NotifyMovedToWindow();
  void ClearDisplayMarks();

  gfx::Rect frame_;
  gfx::Point boundsOrigin_;
  bool flipped_ = false;
  View* superview_ = nullptr;
  Window* window_ = nullptr;  // set on a window's content view only
  std::vector<std::shared_ptr<View>> subviews_;
  int64_t tag_ = 0;
  std::string identifier_;
  bool hidden_ = false;
  bool enabled_ = true;
  std::string toolTip_;
  std::weak_ptr<View> nextKeyView_;
  std::weak_ptr<View> previousKeyView_;
  std::shared_ptr<UndoManager> undoManager_;
  bool needsDisplay_ = false;
  std::vector<gfx::Rect> invalidRects_;
  int drawCount_ = 0;
  std::vector<std::shared_ptr<TrackingArea>> trackingAreas_;
  std::vector<CursorRect> cursorRects_;
  uint32_t autoresizingMask_ = kViewNotSizable;
  bool autoresizesSubviews_ = true;
  bool postsFrameChanged_ = true;
  bool postsBoundsChanged_ = true;
  std::unique_ptr<Layer> layer_;
  std::vector<std::string> draggedTypes_;
  FocusRingType focusRingType_ = FocusRingType::kDefault;
};

}  // namespace appkit
