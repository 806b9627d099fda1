#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/responder.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace gfx {
class Canvas;
}

namespace appkit {

class Button;
class FieldEditor;
class Screen;
class Toolbar;
class UndoManager;
class View;
class WindowDelegate;

// The buttons of a title bar.
enum class WindowButton { kClose, kMiniaturize, kZoom };

// Notifications posted with the window as object.
constexpr char kWindowWillCloseNotification[] = "NSWindowWillCloseNotification";
constexpr char kWindowDidBecomeKeyNotification[] = "NSWindowDidBecomeKeyNotification";
constexpr char kWindowDidResignKeyNotification[] = "NSWindowDidResignKeyNotification";
constexpr char kWindowDidBecomeMainNotification[] = "NSWindowDidBecomeMainNotification";
constexpr char kWindowDidResignMainNotification[] = "NSWindowDidResignMainNotification";
constexpr char kWindowDidMoveNotification[] = "NSWindowDidMoveNotification";
constexpr char kWindowDidResizeNotification[] = "NSWindowDidResizeNotification";
constexpr char kWindowWillStartLiveResizeNotification[] = "NSWindowWillStartLiveResizeNotification";
constexpr char kWindowDidEndLiveResizeNotification[] = "NSWindowDidEndLiveResizeNotification";
constexpr char kWindowWillMiniaturizeNotification[] = "NSWindowWillMiniaturizeNotification";
constexpr char kWindowDidDeminiaturizeNotification[] = "NSWindowDidDeminiaturizeNotification";
constexpr char kWindowDidChangeOcclusionStateNotification[] =
    "NSWindowDidChangeOcclusionStateNotification";
constexpr char kWindowDidChangeBackingPropertiesNotification[] =
    "NSWindowDidChangeBackingPropertiesNotification";
constexpr char kWindowDidEnterFullScreenNotification[] = "NSWindowDidEnterFullScreenNotification";
constexpr char kWindowDidExitFullScreenNotification[] = "NSWindowDidExitFullScreenNotification";

// A top-level window: a frame on the screens (points, global screen coordinates, y upwards) with
// a title bar when titled, a content view that roots its view tree, a level and a place in the
// window order, key and main status, child windows, and the event dispatch into its views. The
// window's base coordinates have their origin at the bottom-left corner of the content area.
//
// Whoever creates a window owns it (a shared pointer, so that subclasses and panels can be kept
// by several owners); the application only lists the windows that exist. Headless, a window is a
// model: it draws into its own backing image when its views need display, and RenderContent gives
// that picture. Main thread only.
class Window : public Responder, public std::enable_shared_from_this<Window> {
 public:
  // `contentRect` is the content area in screen points.
  Window(const gfx::Rect& contentRect, uint64_t styleMask);
  ~Window() override;

  virtual const char* ClassName() const { return "Window"; }
  // Unique for the life of the process, never 0.
  int WindowNumber() const { return number_; }

  // --- Geometry.
  static gfx::Rect FrameRectForContentRect(const gfx::Rect& content, uint64_t styleMask);
  static gfx::Rect ContentRectForFrameRect(const gfx::Rect& frame, uint64_t styleMask);
  const gfx::Rect& Frame() const { return frame_; }
  gfx::Rect ContentRect() const { return ContentRectForFrameRect(frame_, styleMask_); }
  // Moves and sizes the window (no smaller than its minimum size); child windows move along.
  void SetFrame(const gfx::Rect& frame);
  void SetFrameOrigin(gfx::Point origin);
  void SetContentSize(gfx::Size size);
  // Centres the window on its screen's visible frame.
  void Center();
  gfx::Size MinSize() const { return minSize_; }
  void SetMinSize(gfx::Size frameSize);
  // A resize by the user to a proposed frame size: posts will-start-live-resize, lets the
  // delegate change the size, applies it and posts did-end-live-resize. The top-left corner
  // stays, as when the bottom-right corner is dragged.
  void UserResize(gfx::Size proposedFrameSize);
  // The same for a dragged edge or corner: the proposed frame's origin moves with it. When the
  // delegate or the minimum size changes the size, the edges that did not move stay.
  void UserResize(const gfx::Rect& proposedFrame);
  // Between the will-start and did-end notifications of a user resize.
  bool InLiveResize() const { return inLiveResize_; }
  // The frame moved (and, when taller than the screen's visible frame, shortened) so that it lies
  // within the screen's visible frame vertically; unchanged without a screen.
  gfx::Rect ConstrainFrameRect(const gfx::Rect& frame, const Screen* screen) const;

  // --- Style, title, level.
  uint64_t StyleMask() const { return styleMask_; }
  // Keeps the frame; the content area follows the new style.
  void SetStyleMask(uint64_t styleMask);
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  int Level() const { return level_; }
  void SetLevel(int level);
  uint64_t CollectionBehavior() const { return collectionBehavior_; }
  void SetCollectionBehavior(uint64_t behavior) { collectionBehavior_ = behavior; }
  // Whether the user may move the window by dragging its title bar; programs still move it.
  bool IsMovable() const { return movable_; }
  void SetMovable(bool movable) { movable_ = movable; }
  const gfx::Color& BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const gfx::Color& color);
  // A hidden button is left out of the title bar (the style still decides what the window can
  // do); a button the style lacks is shown dimmed.
  void SetStandardButtonHidden(WindowButton button, bool hidden);
  bool IsStandardButtonHidden(WindowButton button) const;
  // A window that ignores mouse events lets its views see none of them.
  bool IgnoresMouseEvents() const { return ignoresMouseEvents_; }
  void SetIgnoresMouseEvents(bool ignores) { ignoresMouseEvents_ = ignores; }
  // A window that is not opaque shows what lies below wherever its drawing (and its background
  // colour) leaves it transparent; a window system back end shows it so where it can.
  bool IsOpaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  // Only panels float; see Panel.
  virtual bool IsFloatingPanel() const { return false; }

  // --- Screens and scale.
  // The screen that shows most of the window; null when it is on none.
  Screen* GetScreen() const;
  // The backing scale of the window's screen, else of the main screen; at least 1.
  double BackingScaleFactor() const { return backingScale_; }
  gfx::Rect ConvertRectToScreen(const gfx::Rect& windowRect) const;
  gfx::Rect ConvertRectFromScreen(const gfx::Rect& screenRect) const;
  gfx::Point ConvertPointToScreen(gfx::Point windowPoint) const;
  gfx::Point ConvertPointFromScreen(gfx::Point screenPoint) const;
  gfx::Rect ConvertRectToBacking(const gfx::Rect& rect) const;
  gfx::Rect ConvertRectFromBacking(const gfx::Rect& rect) const;
  gfx::Rect BackingAlignedRect(const gfx::Rect& rect) const;
  // The pointer position in the window's base coordinates.
  gfx::Point MouseLocationOutsideOfEventStream() const;

  // --- Content.
  View* ContentView() const { return contentView_.get(); }
  // Replaces the content view; it is sized to the content area less a shown toolbar's strip.
  void SetContentView(std::shared_ptr<View> view);

  // --- Toolbar (toolbar.h). A shown toolbar takes a strip (Toolbar::Height) at the top of the
  // content area, so the content view is that much shorter than ContentRect(); the strip's view
  // is drawn there and gets the pointer events aimed at it.
  Toolbar* GetToolbar() const { return toolbar_.get(); }
  void SetToolbar(std::shared_ptr<Toolbar> toolbar);
  // Shows a hidden toolbar and hides a shown one; nothing without a toolbar.
  void ToggleToolbarShown();
  // The height of the toolbar strip in points: 0 without a toolbar or when it is hidden.
  double ToolbarHeight() const;
  // Called by the toolbar when it is shown or hidden or its items changed.
  void ToolbarVisibilityChanged();

  // --- Order, key and main status.
  void OrderFront();
  void OrderBack();
  void OrderOut();
  void MakeKeyWindow();
  void MakeMainWindow();
  void MakeKeyAndOrderFront();
  bool IsVisible() const { return visible_; }
  bool IsKeyWindow() const;
  bool IsMainWindow() const;
  virtual bool CanBecomeKeyWindow() const;
  virtual bool CanBecomeMainWindow() const;
  // Whether the window takes input while another window runs modally.
  virtual bool WorksWhenModal() const { return false; }
  // Whether the window leaves the screen while the application is inactive.
  virtual bool HidesOnDeactivate() const { return false; }

  // --- Child windows: they move with their parent and stay above it.
  void AddChildWindow(Window* child);
  void RemoveChildWindow(Window* child);
  Window* ParentWindow() const { return parent_; }
  // Called on the child after it got or lost its parent.
  virtual void ParentWindowDidChange() {}
  const std::vector<Window*>& ChildWindows() const { return children_; }

  // --- Miniaturise, zoom, full screen, occlusion.
  void Miniaturize();
  void Deminiaturize();
  bool IsMiniaturized() const { return miniaturized_; }
  // Toggles between the user's frame and the screen's visible frame.
  void Zoom();
  bool IsZoomed() const { return zoomed_; }
  // Starts entering or leaving full screen: the will-operations run at once, the did-operations
  // on a later pass of the run loop, and the window counts as toggling in between.
  void ToggleFullScreen();
  bool IsInFullScreen() const { return (styleMask_ & kWindowStyleFullScreen) != 0; }
  bool IsTogglingFullScreen() const { return toggling_; }
  // The frame the window takes when it leaves full screen (instead of the one it had before).
  void SetFrameOnExitingFullScreen(const gfx::Rect& frame) { frameBeforeFullScreen_ = frame; }
  uint64_t OcclusionState() const { return occlusionState_; }
  // Another window covers this one completely (the back end reports it; tests set it).
  void SetOccluded(bool occluded);

  // --- Closing.
  // As the close button: only for closable windows, and only when the delegate agrees.
  void PerformClose();
  // Closes at once: will-close, ordered out, unlinked from parent and children.
  void Close();
  bool IsClosed() const { return closed_; }

  WindowDelegate* Delegate() const { return delegate_; }
  void SetDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

  // --- Responders.
  // The view (or the window itself) that receives keys.
  Responder* FirstResponder() const { return firstResponder_; }
  // Null makes the window itself first responder. False when the current one refuses to resign
  // or the new one refuses to become first responder (the window then is first responder).
  bool MakeFirstResponder(Responder* responder);
  // MakeFirstResponder for a move of the focus by the keyboard (Tab, the arrows of a radio group,
  // the keys of a tab view). A focus the keyboard moved shows its ring on any view that draws no
  // focus of its own (FocusRingType kDefault and kNone as well), as the Linux desktops show where
  // the keys go; one that a click or the program gave shows it only where the view asks for it.
  bool MakeFirstResponderFromKeyboard(View* view);
  bool IsFocusFromKeyboard() const { return focusFromKeyboard_; }
  // The editor for an editable view: the delegate's answer (a FieldEditor or a subclass), else
  // the window's default field editor, made on first use.
  View* FieldEditor(View* client);
  // The window's undo manager, made on first use; views without their own share it.
  UndoManager* GetUndoManager() override;

  // --- Key-view loop (window_key_view_loop.cpp): the order in which Tab moves the focus through
  // the views that can become key (View::CanBecomeKeyView).
  // Links every key view of the content tree to the next one in reading order (rows from top to
  // bottom, each from left to right), the last back to the first.
  void RecalculateKeyViewLoop();
  // Makes the key view after (before) the first responder first responder, by the keyboard
  // (MakeFirstResponderFromKeyboard); with no view as first responder, the first (last) of the
  // loop. The loop is recalculated first, so that it holds what shows now. False when no view can
  // become key.
  bool SelectNextKeyView();
  bool SelectPreviousKeyView();
  // Gives the focus to the view a window opens on, shown as a focus the keyboard moved: the view
  // that has it already (its opening code chose one), else the first key view that a click would
  // focus too (a field, a list), else the first control above the default button's row, else the
  // default button, else the first key view. False when no view can become key.
  bool SelectInitialKeyView();
  // The button that Return presses: the first shown, enabled button of the window whose key
  // equivalent is Return without modifiers; null when there is none.
  Button* DefaultButton() const;

  // --- Events.
  // Delivers an event of this window to its views.
  virtual void SendEvent(const Event& event);
  // Return and keypad Enter press the focused button that takes them (Button::PressesOnReturn)
  // before any key equivalent sees them; the views' key equivalents come next (the default
  // button's Return among them).
  bool PerformKeyEquivalent(const Event& event) override;
  // Escape that no view took ends as the cancel action of the delegate; Tab and Shift-Tab move
  // through the key-view loop.
  void KeyDown(const Event& event) override;
  // Cursor rectangles are rebuilt (View::ResetCursorRects) before the next pointer move.
  void InvalidateCursorRectsForView(View* view);

  // --- Drawing.
  bool ViewsNeedDisplay() const;
  // Draws every view now into the window's backing image.
  void Display();
  // Draws again only the parts of the backing image that the views marked as needing display
  // (their invalid rectangles, as far as their ancestors show them), and the focus ring where it
  // moved: what lies there is drawn anew, every other pixel stays. A new or resized backing
  // image is drawn whole.
  void DisplayIfNeeded();
  // The parts of the backing image the last display drew, in device pixels from its top-left
  // corner: the whole image after Display(). What a window system back end has to show again.
  const std::vector<gfx::Rect>& LastDisplayedPixels() const { return displayedPixels_; }
  // True when the last display left every pixel it drew opaque: one view that draws every pixel
  // (View::DrawsEveryPixel) covered them and nothing was drawn over it. A back end may then show
  // them as they are, without its window background beneath.
  bool LastDisplayOpaque() const { return displayedOpaque_; }
  // The content area as drawn, in device pixels (drawn first when anything needs display).
  gfx::Image RenderContent();
  // The content area as last drawn, in device pixels, without drawing; empty before the first
  // display. What a window system back end shows.
  const gfx::Image& DisplayedContent() const { return backing_; }

 private:
  friend class View;
  friend class Application;

  void ViewWillLeave(View* view);
  void ScheduleDisplay();
  // The backing image's size in device pixels for the content size and scale now.
  gfx::Size BackingPixelSize() const;
  // The pixels of the backing image that a rectangle in base coordinates touches, rounded out
  // and kept inside the image; and back.
  gfx::Rect PixelsOfBaseRect(const gfx::Rect& base) const;
  // The pixels a rectangle in base coordinates covers whole (rounded in).
  gfx::Rect PixelsCoveredByBaseRect(const gfx::Rect& base) const;
  // The pixels of a rectangle in base coordinates, rounded out or in (not kept inside the image).
  gfx::Rect PixelsOfBaseRect(const gfx::Rect& base, bool roundIn) const;
  gfx::Rect BaseRectOfPixels(const gfx::Rect& pixels) const;
  // What DisplayIfNeeded draws again, in device pixels; takes the views' marks.
  std::vector<gfx::Rect> CollectDamage();
  // Where the focus ring's stroke lies in base coordinates; empty without a ring.
  gfx::Rect FocusRingBaseRect() const;
  // Draws the views over the given pixels of the backing image (clipped to them) and tells the
  // presenter.
  void DrawPixels(std::vector<gfx::Rect> pixels);
  // The view drawn last, in drawing order, that paints every pixel of every one of the given
  // pixel rectangles; null when none does. Nothing drawn before it shows there.
  View* OpaqueCover(const std::vector<gfx::Rect>& pixels) const;
  // Draws the toolbar's strip and the views, skipping what is drawn before `cover` (when given).
  void DrawViews(gfx::Canvas& canvas, View* cover);
  bool MeetsDamage(const View& view) const;
  void UpdateScreen();
  void UpdateOcclusion();
  void ApplyFrame(const gfx::Rect& frame);
  void DrawView(View& view, gfx::Canvas& canvas);
  View* FocusRingView() const;
  void DrawFocusRing(View& view, gfx::Canvas& canvas);
  void UpdateTracking(const Event& event, bool dragging);
  void ExitTrackingAreas(const Event& event);
  void UpdateCursorRects(gfx::Point location);
  void FinishFullScreenTransition(bool entering);
  gfx::Rect ContentViewFrame() const;
  void DrawToolbarStrip(gfx::Canvas& canvas);
  // Places the toolbar's strip view at the top of the content area and lays its items out.
  void LayoutToolbarStrip();
  // The views of the content tree and of the toolbar's strip, parents before children.
  void CollectWindowViews(std::vector<View*>* out) const;
  bool SelectKeyView(bool forward);
  // Schedules a display when the focus ring may have moved (the focus, its cause or the key
  // window changed): the ring is drawn where the keys go even when no view changed.
  void FocusRingMayHaveMoved();
  View* MouseTarget(const Event& event);

  int number_;
  gfx::Rect frame_;
  uint64_t styleMask_;
  std::string title_;
  int level_ = kNormalWindowLevel;
  uint64_t collectionBehavior_ = kWindowCollectionBehaviorDefault;
  gfx::Color backgroundColor_{0.925, 0.925, 0.925, 1};
  bool miniaturizeButtonHidden_ = false;
  bool zoomButtonHidden_ = false;
  bool closeButtonHidden_ = false;
  std::shared_ptr<Toolbar> toolbar_;
  std::unique_ptr<UndoManager> undoManager_;
  std::shared_ptr<appkit::FieldEditor> fieldEditor_;
  gfx::Size minSize_;
  double backingScale_ = 1;
  std::shared_ptr<View> contentView_;
  WindowDelegate* delegate_ = nullptr;
  Responder* firstResponder_ = nullptr;
  bool focusFromKeyboard_ =
      false;                       // the first responder was made by MakeFirstResponderFromKeyboard
  View* mouseDownView_ = nullptr;  // the view that got the press, for drags and the release
  Window* parent_ = nullptr;
  std::vector<Window*> children_;
  std::vector<Window*> childrenHiddenWithParent_;
  bool visible_ = false;
  uint64_t orderStamp_ = 0;
  bool miniaturized_ = false;
  bool zoomed_ = false;
  gfx::Rect userFrame_;
  bool toggling_ = false;
  gfx::Rect frameBeforeFullScreen_;
  uint64_t optionsBeforeFullScreen_ = 0;
  bool occluded_ = false;
  uint64_t occlusionState_ = 0;
  bool closed_ = false;
  bool displayScheduled_ = false;
  bool cursorRectsValid_ = false;
  bool cursorFromRect_ = false;
  gfx::Image backing_;
  std::vector<gfx::Rect> displayedPixels_;
  std::vector<gfx::Rect> damageBase_;  // while drawing part of the image: its rects, base coords
  // While drawing: the view under which nothing is drawn (null for none), whether the drawing has
  // not reached it yet, and whether every pixel drawn stays opaque.
  View* cover_ = nullptr;
  bool beneathCover_ = false;
  bool displayedOpaque_ = false;
  gfx::Rect drawnFocusRing_;  // where the focus ring was drawn last, base coordinates
  bool movable_ = true;
  bool ignoresMouseEvents_ = false;
  bool inLiveResize_ = false;
  bool opaque_ = true;
};

}  // namespace appkit
