/*
 * Keeps a window's geometry, order, focus and pixels, and reports changes to the delegate, the
 * notification center and the presenter. Frame changes meet in ApplyFrame, which moves child
 * windows, refits the content view and toolbar strip and updates the backing scale before it sends
 * the move and resize notices. Drawing is deferred: views carry marks, ScheduleDisplay posts one
 * pass, CollectDamage turns the marks into pixel rectangles and DrawPixels repaints them in
 * backing_. Screen and base coordinates count y upwards while pixels count down, so rectangles
 * have to pass through the conversion methods.
 */
#include "platform/appkit/window.h"

#include "platform/appkit/text/field_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/toolbar_strip_view.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window_delegate.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

void Notify(const char* name, const Window* window) {
  NotificationCenter::Default().Post(name, window);
}

// Every view of a tree, parents before children, subviews in order (back to front).
void CollectViews(View* view, std::vector<View*>* out) {
  out->push_back(view);
  for (const auto& subview : view->Subviews())
    CollectViews(subview.get(), out);
}

// The focus ring's stroke (three points wide, centred 1.5 points outside the frame) lies within
// this distance of the view's frame.
constexpr double kFocusRingOutset = 3;

}  // namespace

Window::Window(const gfx::Rect& contentRect, uint64_t styleMask)
    : frame_(FrameRectForContentRect(contentRect, styleMask)), styleMask_(styleMask) {
  APPKIT_CHECK_MAIN_THREAD();
  Application::Shared().AddWindow(this);
  // GetScreen works from frame_, which the initializer list has already set; the main screen
  // stands in when the frame lies on none.
  Screen* screen = GetScreen() ? GetScreen() : Screen::Main();
  backingScale_ = screen ? std::max(1.0, screen->BackingScaleFactor()) : 1.0;
  // Gives the window an empty content view from the start; SetContentView ignores null, so later
  // calls cannot take it away.
  SetContentView(std::make_shared<View>());
  userFrame_ = frame_;
}

Window::~Window() {
  APPKIT_CHECK_MAIN_THREAD();
  if (Presenter* presenter = Presenter::Current())
    presenter->WindowDestroyed(*this);
  if (parent_)
    parent_->RemoveChildWindow(this);
  // Iterates over a copy, because RemoveChildWindow erases from children_.
  for (Window* child : std::vector<Window*>(children_))
    RemoveChildWindow(child);
  // The view and the toolbar are shared and may outlive the window, so their back pointers are
  // cleared.
  if (contentView_)
    contentView_->window_ = nullptr;
  if (toolbar_) {
    toolbar_->strip_->window_ = nullptr;
    toolbar_->window_ = nullptr;
  }
  Application::Shared().RemoveWindow(this);
}

// The title bar is added to the height only: y counts upwards, so the origin, the lower left
// corner, stays. With full-size content or in full screen, frame and content are the same
// rectangle.
gfx::Rect Window::FrameRectForContentRect(const gfx::Rect& content, uint64_t styleMask) {
  if (!(styleMask & kWindowStyleTitled) || (styleMask & kWindowStyleFullSizeContentView) ||
      (styleMask & kWindowStyleFullScreen))
    return content;
  return gfx::Rect(content.X(), content.Y(), content.Width(), content.Height() + kTitleBarHeight);
}

// The inverse of FrameRectForContentRect, except that a frame lower than the title bar gives a
// content height of 0, not a negative one.
gfx::Rect Window::ContentRectForFrameRect(const gfx::Rect& frame, uint64_t styleMask) {
  if (!(styleMask & kWindowStyleTitled) || (styleMask & kWindowStyleFullSizeContentView) ||
      (styleMask & kWindowStyleFullScreen))
    return frame;
  return gfx::Rect(frame.X(), frame.Y(), frame.Width(),
                   std::max(0.0, frame.Height() - kTitleBarHeight));
}

// Raises the size to the minimum but leaves the origin, so a frame that is too small grows to the
// right and upwards.
void Window::SetFrame(const gfx::Rect& frame) {
  APPKIT_CHECK_MAIN_THREAD();
  gfx::Rect f = frame;
  f.size.width = std::max(f.Width(), minSize_.width);
  f.size.height = std::max(f.Height(), minSize_.height);
  ApplyFrame(f);
}

// Sets the frame without the minimum size, which lets full screen take the exact screen frame.
// Layout and backing scale are settled before the notices go out, so observers see the new state.
// An equal frame does nothing, which also ends repeated calls from observers.
void Window::ApplyFrame(const gfx::Rect& f) {
  if (f == frame_)
    return;
  const gfx::Rect old = frame_;
  frame_ = f;
  const double dx = f.X() - old.X(), dy = f.Y() - old.Y();
  if (dx != 0 || dy != 0) {
    // Children move by the same distance as the parent and keep their size. The copy guards the
    // loop against observers that add or remove children.
    for (Window* child : std::vector<Window*>(children_))
      child->SetFrameOrigin(gfx::Point{child->frame_.X() + dx, child->frame_.Y() + dy});
  }
  if (contentView_)
    contentView_->SetFrame(ContentViewFrame());
  LayoutToolbarStrip();
  UpdateScreen();
  PresentWindowChange(*this, WindowChange::kFrame);
  if (dx != 0 || dy != 0)
    Notify(kWindowDidMoveNotification, this);
  if (!(old.size == f.size)) {
    if (delegate_)
      delegate_->WindowDidResize(*this);
    Notify(kWindowDidResizeNotification, this);
  }
}

void Window::SetFrameOrigin(gfx::Point origin) {
  SetFrame(gfx::Rect(origin, frame_.size));
}

void Window::SetContentSize(gfx::Size size) {
  gfx::Rect content = ContentRect();
  gfx::Rect frame = FrameRectForContentRect(gfx::Rect(content.origin, size), styleMask_);
  // Keep the top edge where it is, as a window grows downwards from its title bar.
  frame.origin.y = frame_.MaxY() - frame.Height();
  SetFrame(frame);
}

void Window::Center() {
  Screen* screen = GetScreen() ? GetScreen() : Screen::Main();
  if (!screen)
    return;
  const gfx::Rect& visible = screen->VisibleFrame();
  SetFrameOrigin(
      gfx::Point{visible.MidX() - frame_.Width() / 2, visible.MidY() - frame_.Height() / 2});
}

void Window::SetMinSize(gfx::Size frameSize) {
  minSize_ = frameSize;
  // Setting the current frame again is enough to grow the window, as SetFrame applies the new
  // minimum.
  if (frame_.Width() < minSize_.width || frame_.Height() < minSize_.height)
    SetFrame(frame_);
}

// Takes only a size and keeps the left and top edges, as a drag of the lower right corner does.
void Window::UserResize(gfx::Size proposed) {
  UserResize(
      gfx::Rect(frame_.X(), frame_.MaxY() - proposed.height, proposed.width, proposed.height));
}

void Window::UserResize(const gfx::Rect& proposed) {
  APPKIT_CHECK_MAIN_THREAD();
  Notify(kWindowWillStartLiveResizeNotification, this);
  inLiveResize_ = true;
  // The minimum is applied before the delegate is asked; SetFrame applies it once more to the
  // delegate's answer.
  gfx::Size size{std::max(proposed.Width(), minSize_.width),
                 std::max(proposed.Height(), minSize_.height)};
  if (delegate_)
    size = delegate_->WindowWillResizeToSize(*this, size);
  // A dragged left edge keeps the right edge where it was, a dragged bottom edge the top.
  const bool leftMoved = proposed.X() != frame_.X() && proposed.MaxX() == frame_.MaxX();
  const bool bottomMoved = proposed.Y() != frame_.Y() && proposed.MaxY() == frame_.MaxY();
  const double x = leftMoved ? proposed.MaxX() - size.width : proposed.X();
  // An unchanged y means that the bottom edge stays and the top moves; otherwise the top of the
  // proposal is kept.
  const double y =
      bottomMoved ? proposed.MaxY() - size.height
                  : (proposed.Y() == frame_.Y() ? proposed.Y() : proposed.MaxY() - size.height);
  SetFrame(gfx::Rect(x, y, size.width, size.height));
  inLiveResize_ = false;
  Notify(kWindowDidEndLiveResizeNotification, this);
  // The views are collected only now, since the delegate and observers may have changed the tree
  // during the resize.
  std::vector<View*> views;
  CollectWindowViews(&views);
  for (View* view : views)
    view->ViewDidEndLiveResize();
}

// Adjusts the vertical position and height only; x and width pass through. With a visible area
// from 0 to 1000, a frame at y 900 with height 200 ends at 1100 and is moved down to y 800.
gfx::Rect Window::ConstrainFrameRect(const gfx::Rect& frame, const Screen* screen) const {
  if (!screen)
    return frame;
  const gfx::Rect visible = screen->VisibleFrame();
  gfx::Rect result = frame;
  // Shrinking comes first, so that the two checks below cannot pull the frame in opposite
  // directions.
  if (result.Height() > visible.Height()) {
    result.size.height = visible.Height();
    result.origin.y = visible.Y();
  }
  if (result.MaxY() > visible.MaxY())
    result.origin.y = visible.MaxY() - result.Height();
  if (result.Y() < visible.Y())
    result.origin.y = visible.Y();
  return result;
}

void Window::SetStyleMask(uint64_t styleMask) {
  APPKIT_CHECK_MAIN_THREAD();
  // The frame stays as it is; a change of style moves the border between title bar and content, so
  // the content view and strip are fitted again.
  styleMask_ = styleMask;
  if (contentView_)
    contentView_->SetFrame(ContentViewFrame());
  LayoutToolbarStrip();
  PresentWindowChange(*this, WindowChange::kStyle);
}

void Window::SetTitle(const std::string& title) {
  if (title == title_)
    return;
  title_ = title;
  PresentWindowChange(*this, WindowChange::kTitle);
}

void Window::SetLevel(int level) {
  level_ = level;
  PresentWindowChange(*this, WindowChange::kLevel);
}

void Window::SetBackgroundColor(const gfx::Color& color) {
  backgroundColor_ = color;
  // The background has no view of its own, so marking the content view brings its area into the
  // next pass.
  if (contentView_)
    contentView_->SetNeedsDisplay(true);
}

Screen* Window::GetScreen() const {
  return Screen::BestForRect(frame_);
}

void Window::UpdateScreen() {
  Screen* screen = GetScreen();
  if (!screen)
    screen = Screen::Main();
  double scale = screen ? std::max(1.0, screen->BackingScaleFactor()) : 1.0;
  // Moving between screens of equal scale needs no redraw and sends no notice.
  if (scale == backingScale_)
    return;
  const double old = backingScale_;
  backingScale_ = scale;
  if (contentView_)
    contentView_->SetNeedsDisplay(true);
  if (delegate_)
    delegate_->WindowDidChangeBackingProperties(*this, old);
  Notify(kWindowDidChangeBackingPropertiesNotification, this);
}

// Base coordinates start at the lower left corner of the content area, so the conversion is a
// shift by the content's screen origin.
gfx::Rect Window::ConvertRectToScreen(const gfx::Rect& r) const {
  gfx::Rect content = ContentRect();
  return r.Offset(content.X(), content.Y());
}

gfx::Rect Window::ConvertRectFromScreen(const gfx::Rect& r) const {
  gfx::Rect content = ContentRect();
  return r.Offset(-content.X(), -content.Y());
}

gfx::Point Window::ConvertPointToScreen(gfx::Point p) const {
  return ConvertRectToScreen(gfx::Rect(p, gfx::Size())).origin;
}

gfx::Point Window::ConvertPointFromScreen(gfx::Point p) const {
  return ConvertRectFromScreen(gfx::Rect(p, gfx::Size())).origin;
}

gfx::Rect Window::ConvertRectToBacking(const gfx::Rect& r) const {
  return r.Scaled(backingScale_);
}

gfx::Rect Window::ConvertRectFromBacking(const gfx::Rect& r) const {
  return r.Scaled(1 / backingScale_);
}

gfx::Rect Window::BackingAlignedRect(const gfx::Rect& r) const {
  // Rounds in device pixels and converts back, so at scale 2 the edges may fall on half points.
  return ConvertRectFromBacking(ConvertRectToBacking(r).Rounded());
}

gfx::Point Window::MouseLocationOutsideOfEventStream() const {
  return ConvertPointFromScreen(Application::Shared().MouseLocation());
}

gfx::Rect Window::ContentViewFrame() const {
  const gfx::Size size = ContentRect().size;
  // The toolbar takes its height off the top. As y counts upwards, the content view keeps its
  // origin at 0.
  return gfx::Rect(0, 0, size.width, std::max(0.0, size.height - ToolbarHeight()));
}

void Window::SetToolbar(std::shared_ptr<Toolbar> toolbar) {
  APPKIT_CHECK_MAIN_THREAD();
  if (toolbar_) {
    View* strip = toolbar_->strip_.get();
    // Focus and mouse references are dropped while the strip is still attached; only then is its
    // window pointer cleared and the strip told.
    ViewWillLeave(strip);
    strip->window_ = nullptr;
    strip->NotifyMovedToWindow();
    toolbar_->AttachToWindow(nullptr);
  }
  toolbar_ = std::move(toolbar);
  if (toolbar_) {
    toolbar_->strip_->window_ = this;
    toolbar_->strip_->NotifyMovedToWindow();
    toolbar_->AttachToWindow(this);
  }
  // Runs for a null toolbar too, so the content view gets back the height the old strip used.
  ToolbarVisibilityChanged();
}

void Window::ToggleToolbarShown() {
  if (toolbar_)
    toolbar_->SetVisible(!toolbar_->IsVisible());
}

// Zero stands for no toolbar, a hidden one and full screen alike, so callers test the height
// instead of the three conditions.
double Window::ToolbarHeight() const {
  return toolbar_ && toolbar_->IsVisible() && !IsInFullScreen() ? toolbar_->Height() : 0;
}

void Window::ToolbarVisibilityChanged() {
  if (contentView_) {
    contentView_->SetFrame(ContentViewFrame());
    contentView_->SetNeedsDisplay(true);
  }
  LayoutToolbarStrip();
}

void Window::LayoutToolbarStrip() {
  if (!toolbar_)
    return;
  ToolbarStripView& strip = *toolbar_->strip_;
  const double height = ToolbarHeight();
  const gfx::Size content = ContentRect().size;
  strip.SetHidden(height <= 0);
  // Base coordinates: the strip is the top of the content area.
  strip.SetFrame(gfx::Rect(0, content.height - height, content.width, height));
  strip.Layout();
  strip.SetNeedsDisplay(true);
}

void Window::DrawToolbarStrip(gfx::Canvas& canvas) {
  const double height = ToolbarHeight();
  if (height <= 0)
    return;
  const gfx::Size content = ContentRect().size;
  // Base coordinates: the strip is the top of the content area.
  canvas.SetFillColor(gfx::Color::FromRgba8(0xE4, 0xE4, 0xE4));
  canvas.FillRect(gfx::Rect(0, content.height - height, content.width, height));
  canvas.SetFillColor(gfx::Color::FromRgba8(0xB4, 0xB4, 0xB4));
  // The one-point line lies at the strip's lowest y, which is its bottom edge and separates it
  // from the content.
  canvas.FillRect(gfx::Rect(0, content.height - height, content.width, 1));
}

UndoManager* Window::GetUndoManager() {
  // Created on the first request, so a window that never asks has no undo manager.
  if (!undoManager_)
    undoManager_ = std::make_unique<UndoManager>();
  return undoManager_.get();
}

void Window::SetStandardButtonHidden(WindowButton button, bool hidden) {
  APPKIT_CHECK_MAIN_THREAD();
  bool& flag = button == WindowButton::kClose         ? closeButtonHidden_
               : button == WindowButton::kMiniaturize ? miniaturizeButtonHidden_
                                                      : zoomButtonHidden_;
  // The presenter hears only of real changes.
  if (flag == hidden)
    return;
  flag = hidden;
  PresentWindowChange(*this, WindowChange::kStyle);
}

bool Window::IsStandardButtonHidden(WindowButton button) const {
  return button == WindowButton::kClose         ? closeButtonHidden_
         : button == WindowButton::kMiniaturize ? miniaturizeButtonHidden_
                                                : zoomButtonHidden_;
}

void Window::SetContentView(std::shared_ptr<View> view) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!view)
    return;
  // Takes the view out of any tree it is in, as it becomes the root of this window's tree.
  view->RemoveFromSuperview();
  if (contentView_) {
    ViewWillLeave(contentView_.get());
    contentView_->window_ = nullptr;
  }
  // Keeps the old view alive until it has been told; both views are told only after contentView_
  // and the window pointers hold their new values.
  std::shared_ptr<View> old = std::move(contentView_);
  contentView_ = std::move(view);
  contentView_->window_ = this;
  contentView_->SetFrame(ContentViewFrame());
  if (old)
    old->NotifyMovedToWindow();
  contentView_->NotifyMovedToWindow();
  cursorRectsValid_ = false;
  contentView_->SetNeedsDisplay(true);
}

void Window::OrderFront() {
  APPKIT_CHECK_MAIN_THREAD();
  if (closed_)
    return;
  Application& app = Application::Shared();
  // The parent takes its stamp before its children are ordered front below, so their stamps come
  // later than its own.
  orderStamp_ = app.NextOrderStamp();
  const bool wasVisible = visible_;
  visible_ = true;
  miniaturized_ = false;
  // Children stay above their parent; those hidden with it come back.
  for (Window* child : std::vector<Window*>(childrenHiddenWithParent_))
    if (std::find(children_.begin(), children_.end(), child) != children_.end())
      child->visible_ = true;
  childrenHiddenWithParent_.clear();
  for (Window* child : std::vector<Window*>(children_))
    if (child->visible_)
      child->OrderFront();
  if (!wasVisible && contentView_)
    contentView_->SetNeedsDisplay(true);
  UpdateOcclusion();
  PresentWindowChange(*this, WindowChange::kOrder);
}

void Window::OrderBack() {
  APPKIT_CHECK_MAIN_THREAD();
  if (closed_)
    return;
  visible_ = true;
  orderStamp_ = 0;
  UpdateOcclusion();
  PresentWindowChange(*this, WindowChange::kOrder);
}

void Window::OrderOut() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!visible_)
    return;
  visible_ = false;
  for (Window* child : children_) {
    if (child->visible_) {
      // Only children that were visible are remembered, so one that was hidden on its own stays
      // hidden when the parent returns.
      childrenHiddenWithParent_.push_back(child);
      child->OrderOut();
    }
  }
  // Runs after visible_ is cleared, so this window no longer counts as shown when key and main
  // pass on.
  Application::Shared().ChooseNewKeyAndMain(this);
  UpdateOcclusion();
  PresentWindowChange(*this, WindowChange::kOrder);
}

void Window::MakeKeyWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  if (closed_ || !CanBecomeKeyWindow())
    return;
  // While a modal window runs it keeps the keyboard: a window below it that became key would
  // take keys that none of its controls may answer.
  const Window* modal = Application::Shared().ModalWindow();
  if (modal && modal != this && !WorksWhenModal())
    return;
  Application::Shared().SetKeyWindow(this);
}

void Window::MakeMainWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  if (closed_ || !CanBecomeMainWindow())
    return;
  Application::Shared().SetMainWindowTo(this);
}

void Window::MakeKeyAndOrderFront() {
  // Shows the window first; key and main may each be refused by their own rules, and the window
  // then still stands in front.
  OrderFront();
  MakeKeyWindow();
  MakeMainWindow();
}

bool Window::IsKeyWindow() const {
  return Application::Shared().KeyWindow() == this;
}

bool Window::IsMainWindow() const {
  return Application::Shared().MainWindow() == this;
}

bool Window::CanBecomeKeyWindow() const {
  // A borderless window qualifies only when it is resizable.
  return (styleMask_ & (kWindowStyleTitled | kWindowStyleResizable)) != 0;
}

bool Window::CanBecomeMainWindow() const {
  return CanBecomeKeyWindow();
}

void Window::AddChildWindow(Window* child) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!child || child == this)
    return;
  // Walks up from this window through its parents; finding the child there means that it is
  // already an ancestor.
  for (Window* w = this; w; w = w->parent_)
    if (w == child)
      return;  // no cycles
  // A window has one parent at most, so the old one lets go first.
  if (child->parent_)
    child->parent_->RemoveChildWindow(child);
  child->parent_ = this;
  children_.push_back(child);
  PresentWindowChange(*child, WindowChange::kParent);
  child->ParentWindowDidChange();
  if (visible_)
    child->OrderFront();
}

void Window::RemoveChildWindow(Window* child) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!child || child->parent_ != this)
    return;
  std::erase(children_, child);
  // Also forgets that the child was hidden with this window, so a later OrderFront does not bring
  // it back.
  std::erase(childrenHiddenWithParent_, child);
  child->parent_ = nullptr;
  PresentWindowChange(*child, WindowChange::kParent);
  child->ParentWindowDidChange();
}

void Window::Miniaturize() {
  APPKIT_CHECK_MAIN_THREAD();
  if (miniaturized_ || closed_)
    return;
  if (delegate_)
    delegate_->WindowWillMiniaturize(*this);
  Notify(kWindowWillMiniaturizeNotification, this);
  OrderOut();
  // Set after OrderOut, which returns early for a window that is not visible; the flag and the
  // presenter's notice follow in either case.
  miniaturized_ = true;
  UpdateOcclusion();
  PresentWindowChange(*this, WindowChange::kOrder);
}

void Window::Deminiaturize() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!miniaturized_)
    return;
  OrderFront();  // clears the flag
  MakeKeyWindow();
  if (delegate_)
    delegate_->WindowDidDeminiaturize(*this);
  Notify(kWindowDidDeminiaturizeNotification, this);
}

void Window::Zoom() {
  APPKIT_CHECK_MAIN_THREAD();
  Screen* screen = GetScreen() ? GetScreen() : Screen::Main();
  if (!screen)
    return;
  const gfx::Rect target = zoomed_ ? userFrame_ : screen->VisibleFrame();
  // The delegate can refuse before anything changes, so a refusal leaves zoomed_ and the saved
  // frame alone.
  if (delegate_ && !delegate_->WindowShouldZoomToFrame(*this, target))
    return;
  // The frame is saved only on the way to the zoomed size; on the way back it is the target.
  if (!zoomed_)
    userFrame_ = frame_;
  zoomed_ = !zoomed_;
  SetFrame(target);
}

void Window::ToggleFullScreen() {
  APPKIT_CHECK_MAIN_THREAD();
  // A second toggle is ignored until FinishFullScreenTransition clears the flag.
  if (toggling_ || closed_)
    return;
  Screen* screen = GetScreen() ? GetScreen() : Screen::Main();
  if (!screen)
    return;
  Application& app = Application::Shared();
  const bool entering = !IsInFullScreen();
  toggling_ = true;
  if (entering) {
    if (delegate_)
      delegate_->WindowWillEnterFullScreen(*this);
    uint64_t options = kPresentationOptionFullScreen | kPresentationOptionHideDock |
                       kPresentationOptionAutoHideMenuBar;
    if (delegate_)
      options = delegate_->WindowWillUseFullScreenPresentationOptions(*this, options);
    // Options and frame are saved before they are replaced, as leaving full screen restores both.
    optionsBeforeFullScreen_ = app.PresentationOptions();
    app.SetPresentationOptions(options);
    frameBeforeFullScreen_ = frame_;
    // The style bit comes before the frame, so the layout in ApplyFrame already leaves out title
    // bar and toolbar.
    styleMask_ |= kWindowStyleFullScreen;
    ApplyFrame(screen->Frame());
  } else {
    if (delegate_)
      delegate_->WindowWillExitFullScreen(*this);
  }
  // The transition ends on a later pass, as an animation would.
  const int number = number_;
  // The number is captured, not the pointer: if the window is gone when the task runs, the lookup
  // finds nothing.
  runloop::Main().Post([number, entering] {
    if (Window* w = Application::Shared().WindowWithNumber(number))
      w->FinishFullScreenTransition(entering);
  });
}

void Window::FinishFullScreenTransition(bool entering) {
  if (!toggling_)
    return;
  toggling_ = false;
  if (entering) {
    if (delegate_)
      delegate_->WindowDidEnterFullScreen(*this);
    Notify(kWindowDidEnterFullScreenNotification, this);
    return;
  }
  // Cleared before the old frame is applied, so the content view is laid out with the title bar
  // again.
  styleMask_ &= ~kWindowStyleFullScreen;
  Application::Shared().SetPresentationOptions(optionsBeforeFullScreen_);
  ApplyFrame(frameBeforeFullScreen_);
  if (delegate_)
    delegate_->WindowDidExitFullScreen(*this);
  Notify(kWindowDidExitFullScreenNotification, this);
}

void Window::SetOccluded(bool occluded) {
  occluded_ = occluded;
  UpdateOcclusion();
}

// Combines four conditions into one state and reports only a change of it, so callers may run it
// after any step that touches one of them.
void Window::UpdateOcclusion() {
  const bool seen = visible_ && !miniaturized_ && !occluded_ && !Application::Shared().IsHidden();
  const uint64_t state = seen ? kWindowOcclusionStateVisible : 0;
  if (state == occlusionState_)
    return;
  occlusionState_ = state;
  if (delegate_)
    delegate_->WindowDidChangeOcclusionState(*this);
  Notify(kWindowDidChangeOcclusionStateNotification, this);
}

// The close a user asks for: it needs the closable style and the delegate's consent. Close itself
// asks nobody.
void Window::PerformClose() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!(styleMask_ & kWindowStyleClosable) || closed_)
    return;
  if (delegate_ && !delegate_->WindowShouldClose(*this))
    return;
  Close();
}

void Window::Close() {
  APPKIT_CHECK_MAIN_THREAD();
  if (closed_)
    return;
  // Observers may drop the last owner; stay alive until this returns.
  std::shared_ptr<Window> keep = weak_from_this().lock();
  Notify(kWindowWillCloseNotification, this);
  if (delegate_)
    delegate_->WindowWillClose(*this);
  // The window is hidden before its ties to parent and children are cut, so visible children are
  // hidden with it.
  OrderOut();
  if (parent_)
    parent_->RemoveChildWindow(this);
  for (Window* child : std::vector<Window*>(children_))
    RemoveChildWindow(child);
  // From here on OrderFront, OrderBack, MakeKeyWindow and a further Close do nothing.
  closed_ = true;
}

// The old responder may refuse to resign, and then nothing changes. If the new one refuses, the
// old one has already gone, so the window itself takes the focus and the result is false.
bool Window::MakeFirstResponder(Responder* responder) {
  APPKIT_CHECK_MAIN_THREAD();
  if (responder == firstResponder_)
    return true;
  if (firstResponder_ && firstResponder_ != this && !firstResponder_->ResignFirstResponder())
    return false;
  FocusRingMayHaveMoved();
  focusFromKeyboard_ = false;
  if (!responder || responder == this) {
    firstResponder_ = this;
    return true;
  }
  if (!responder->AcceptsFirstResponder() || !responder->BecomeFirstResponder()) {
    firstResponder_ = this;
    return false;
  }
  firstResponder_ = responder;
  return true;
}

bool Window::MakeFirstResponderFromKeyboard(View* view) {
  if (!MakeFirstResponder(view))
    return false;
  // Null leaves the window as the responder, so the flag stays false. A view that already had the
  // focus still gets it, as MakeFirstResponder returns true early for it.
  focusFromKeyboard_ = firstResponder_ == view;
  FocusRingMayHaveMoved();
  return true;
}

void Window::FocusRingMayHaveMoved() {
  // Only a visible window draws; one that shows later draws whole.
  if (visible_)
    ScheduleDisplay();
}

View* Window::FieldEditor(View* client) {
  if (!client)
    return nullptr;
  // An editor from the delegate takes precedence; otherwise all clients of the window share one,
  // made on first use.
  if (View* editor = delegate_ ? delegate_->WindowWillReturnFieldEditor(*this, client) : nullptr)
    return editor;
  if (!fieldEditor_)
    fieldEditor_ = std::make_shared<appkit::FieldEditor>();
  return fieldEditor_.get();
}

void Window::ViewWillLeave(View* view) {
  // References into a subtree that leaves the window (or hides) must not dangle.
  if (mouseDownView_ && mouseDownView_->IsDescendantOf(view))
    mouseDownView_ = nullptr;
  // Climbs from the focused responder towards the window. Meeting the view on the way means that
  // the focus lies in it or below it, and the window takes the focus over.
  for (Responder* r = firstResponder_; r && r != this;) {
    if (r == view) {
      firstResponder_ = this;
      focusFromKeyboard_ = false;
      FocusRingMayHaveMoved();
      break;
    }
    r = r->NextResponder();
  }
  cursorRectsValid_ = false;
}

bool Window::ViewsNeedDisplay() const {
  std::vector<View*> views;
  CollectWindowViews(&views);
  return std::any_of(views.begin(), views.end(), [](View* v) { return v->NeedsDisplay(); });
}

void Window::ScheduleDisplay() {
  // Many marks in one turn of the run loop lead to a single pass.
  if (displayScheduled_)
    return;
  displayScheduled_ = true;
  const int number = number_;
  runloop::Main().Post([number] {
    if (Window* w = Application::Shared().WindowWithNumber(number)) {
      // Cleared before drawing, so a mark set while drawing can schedule another pass.
      w->displayScheduled_ = false;
      if (w->visible_)
        w->DisplayIfNeeded();
    }
  });
}

void Window::DisplayIfNeeded() {
  const gfx::Size pixels = BackingPixelSize();
  // A missing image or one of the wrong size, as after a resize or a change of scale, cannot be
  // patched and is drawn whole.
  if (backing_.IsEmpty() || backing_.Width() != static_cast<int>(pixels.width) ||
      backing_.Height() != static_cast<int>(pixels.height)) {
    Display();
    return;
  }
  std::vector<gfx::Rect> damage = CollectDamage();
  if (!damage.empty())
    DrawPixels(std::move(damage));
}

void Window::Display() {
  APPKIT_CHECK_MAIN_THREAD();
  const gfx::Size pixels = BackingPixelSize();
  const int width = static_cast<int>(pixels.width);
  const int height = static_cast<int>(pixels.height);
  if (backing_.Width() != width || backing_.Height() != height)
    backing_ = gfx::Image::Create(width, height);
  if (backing_.IsEmpty())
    return;
  DrawPixels({gfx::Rect(0, 0, width, height)});
}

gfx::Size Window::BackingPixelSize() const {
  const gfx::Size content = ContentRect().size;
  // Rounds up so that a partly covered pixel has a place, 33.5 points at scale 1 giving 34 pixels;
  // at least 1 keeps an empty content area from asking for an empty image.
  return gfx::Size{std::max(1.0, std::ceil(content.width * backingScale_)),
                   std::max(1.0, std::ceil(content.height * backingScale_))};
}

gfx::Rect Window::PixelsOfBaseRect(const gfx::Rect& base) const {
  // Rounds outwards for damage, so every pixel the rectangle touches is redrawn, and cuts the
  // result to the image.
  return PixelsOfBaseRect(base, false)
      .Intersection(gfx::Rect(0, 0, backing_.Width(), backing_.Height()));
}

gfx::Rect Window::PixelsCoveredByBaseRect(const gfx::Rect& base) const {
  // Rounds inwards for the cover search: a pixel covered only in part still shows what lies
  // beneath it.
  return PixelsOfBaseRect(base, true);
}

gfx::Rect Window::PixelsOfBaseRect(const gfx::Rect& base, bool roundIn) const {
  // Base coordinates count y upwards from the bottom of the content area; pixels count down.
  const double top = ContentRect().size.height;
  // At scale 2, x from 10.25 to 20.25 is 20.5 to 40.5 in pixels: outwards that is 20 to 41,
  // inwards 21 to 40.
  auto low = [roundIn](double v) { return roundIn ? std::ceil(v) : std::floor(v); };
  auto high = [roundIn](double v) { return roundIn ? std::floor(v) : std::ceil(v); };
  const double x0 = low(base.MinX() * backingScale_);
  const double x1 = high(base.MaxX() * backingScale_);
  // The upper base edge gives the smaller pixel row: with a content height of 120 and scale 2, y
  // from 10 to 20 becomes rows 200 to 220.
  const double y0 = low((top - base.MaxY()) * backingScale_);
  const double y1 = high((top - base.MinY()) * backingScale_);
  if (x1 <= x0 || y1 <= y0)
    return gfx::Rect();
  return gfx::Rect(x0, y0, x1 - x0, y1 - y0);
}

gfx::Rect Window::BaseRectOfPixels(const gfx::Rect& pixels) const {
  const double top = ContentRect().size.height;
  return gfx::Rect(pixels.X() / backingScale_, top - pixels.MaxY() / backingScale_,
                   pixels.Width() / backingScale_, pixels.Height() / backingScale_);
}

std::vector<gfx::Rect> Window::CollectDamage() {
  std::vector<View*> views;
  CollectWindowViews(&views);
  std::vector<gfx::Rect> damage;
  for (View* view : views) {
    // Hidden views are skipped with their marks kept, so these still count once the view shows
    // again.
    if (!view->NeedsDisplay() || view->IsHiddenOrHasHiddenAncestor())
      continue;
    // What the ancestors cut off is not drawn: a long document marks only what shows of it.
    const gfx::Rect visible = view->VisibleRect();
    for (const gfx::Rect& rect : view->InvalidRects())
      gfx::AddDamage(PixelsOfBaseRect(view->ConvertRectToView(rect.Intersection(visible), nullptr)),
                     &damage);
    // Collecting uses up the marks, so the rectangles returned must be drawn or the change is
    // lost.
    view->ClearDisplayMarks();
  }
  // The ring is drawn round its view, outside it: where it was goes, where it is now comes.
  const gfx::Rect ring = FocusRingBaseRect();
  if (!(ring == drawnFocusRing_)) {
    gfx::AddDamage(PixelsOfBaseRect(drawnFocusRing_), &damage);
    gfx::AddDamage(PixelsOfBaseRect(ring), &damage);
  }
  return damage;
}

gfx::Rect Window::FocusRingBaseRect() const {
  const View* view = FocusRingView();
  if (!view || !view->Superview() || view->IsHiddenOrHasHiddenAncestor())
    return gfx::Rect();
  // A negative inset grows the rectangle, and a null target view means window base coordinates.
  return view->ConvertRectToView(
      view->FocusRingBounds().Inset(-kFocusRingOutset, -kFocusRingOutset), nullptr);
}

void Window::DrawPixels(std::vector<gfx::Rect> pixels) {
  const gfx::Size content = ContentRect().size;
  const gfx::Rect whole(0, 0, backing_.Width(), backing_.Height());
  gfx::Canvas canvas(backing_);
  damageBase_.clear();
  // For the whole image there is no clip and damageBase_ stays empty, which MeetsDamage reads as
  // "everything".
  if (!(pixels.size() == 1 && pixels[0] == whole)) {
    canvas.BeginPath();
    for (const gfx::Rect& rect : pixels) {
      canvas.AddRect(rect);
      damageBase_.push_back(BaseRectOfPixels(rect));
    }
    canvas.ClipToPath();
  }
  // A video picture, say, covers what it changed whole: the window's background and the views
  // beneath it are not drawn first only to be painted over.
  View* cover = OpaqueCover(pixels);
  for (;;) {
    if (!cover) {
      canvas.ClearRect(whole);
      canvas.SetFillColor(backgroundColor_);
      canvas.FillRect(whole);
    }
    canvas.Save();
    canvas.Scale(backingScale_, backingScale_);
    // Window base coordinates count y upwards from the bottom of the content area.
    canvas.ConcatTransform(gfx::AffineTransform{1, 0, 0, -1, 0, content.height});
    DrawViews(canvas, cover);
    canvas.Restore();
    // beneathCover_ is still set if DrawViews never came to the cover, and nothing has been
    // painted then. The second round has no cover and ends the loop.
    if (!cover || !beneathCover_)
      break;
    cover = nullptr;  // the drawing never reached the cover: everything is drawn after all
  }
  damageBase_.clear();
  // Remembered for the next CollectDamage, which has to erase the ring from here.
  drawnFocusRing_ = FocusRingBaseRect();
  displayedPixels_ = std::move(pixels);
  PresentWindowChange(*this, WindowChange::kContent);
}

View* Window::OpaqueCover(const std::vector<gfx::Rect>& pixels) const {
  View* cover = nullptr;
  // A view's visible part lies within its superview's: the search goes down only through views
  // that show every rectangle.
  auto search = [&](auto& self, View& view) -> void {
    if (view.IsHidden())
      return;
    const gfx::Rect shown =
        PixelsCoveredByBaseRect(view.ConvertRectToView(view.VisibleRect(), nullptr));
    const bool showsAll = std::all_of(pixels.begin(), pixels.end(), [&shown](const gfx::Rect& r) {
      return shown.ContainsRect(r);
    });
    if (!showsAll)
      return;
    // Later finds replace earlier ones. The search follows the drawing order, strip before content
    // and back to front, so the topmost full cover wins.
    if (view.DrawsEveryPixel())
      cover = &view;
    for (const auto& subview : view.Subviews())
      self(self, *subview);
  };
  // all_of is true for an empty list, so without this check any opaque view would count as a
  // cover.
  if (pixels.empty())
    return nullptr;
  if (toolbar_ && ToolbarHeight() > 0)
    search(search, *toolbar_->strip_);
  if (contentView_)
    search(search, *contentView_);
  return cover;
}

void Window::DrawViews(gfx::Canvas& canvas, View* cover) {
  cover_ = cover;
  // While this is set, DrawView walks the tree without painting; reaching the cover clears it.
  beneathCover_ = cover != nullptr;
  displayedOpaque_ = cover != nullptr;
  if (!beneathCover_)
    DrawToolbarStrip(canvas);
  if (toolbar_ && ToolbarHeight() > 0)
    DrawView(*toolbar_->strip_, canvas);
  if (contentView_)
    DrawView(*contentView_, canvas);
  cover_ = nullptr;
}

// Whether any part of the view (with its focus ring) lies where the display draws; every view
// does when the whole image is drawn.
bool Window::MeetsDamage(const View& view) const {
  if (damageBase_.empty())
    return true;
  gfx::Rect area = view.ConvertRectToView(view.Bounds(), nullptr);
  if (&view == FocusRingView())
    area = area.Union(view.ConvertRectToView(
        view.FocusRingBounds().Inset(-kFocusRingOutset, -kFocusRingOutset), nullptr));
  return std::any_of(damageBase_.begin(), damageBase_.end(),
                     [&area](const gfx::Rect& rect) { return rect.Intersects(area); });
}

void Window::DrawView(View& view, gfx::Canvas& canvas) {
  if (view.IsHidden() || !MeetsDamage(view))
    return;
  // Keeps the view alive even if its own drawing code removes it from the tree.
  std::shared_ptr<View> hold = view.shared_from_this();
  canvas.Save();
  canvas.ConcatTransform(view.TransformToSuperview());
  canvas.ClipToRect(view.Bounds());
  // Cleared before the view draws, so a mark it sets on itself while drawing lasts until the next
  // pass.
  view.ClearDisplayMarks();
  if (&view == cover_)
    beneathCover_ = false;
  else if (cover_ && !beneathCover_)
    displayedOpaque_ = false;  // drawn over the cover, perhaps with see-through pixels
  if (!beneathCover_) {
    ++view.drawCount_;
    // An inner save confines whatever the view does to the canvas state, so its subviews start
    // from the view's own transform and clip.
    canvas.Save();
    if (view.WantsLayer() && view.WantsUpdateLayer()) {
      view.UpdateLayer();
      if (const View::Layer* layer = view.GetLayer(); layer->contents)
        canvas.DrawImage(*layer->contents, view.Bounds(), gfx::Rect(), layer->opacity);
    } else {
      view.DrawRect(canvas, view.Bounds());
    }
    canvas.Restore();
  }
  // A copy of the list, so drawing code may add or remove subviews without upsetting the loop.
  std::vector<std::shared_ptr<View>> subviews = view.Subviews();
  for (const auto& subview : subviews)
    DrawView(*subview, canvas);
  canvas.Restore();
  // Drawn after the restore, because the ring lies outside the view's bounds and its clip would
  // cut it off. It also comes after the subviews, on top of them.
  if (&view == FocusRingView() && !beneathCover_) {
    DrawFocusRing(view, canvas);
    displayedOpaque_ = false;
  }
}

// The view round which the focus ring shows: the first responder with an exterior ring, or the
// scroll view whose document it is when neither of them refuses a ring and one asks for it. A
// focus the keyboard moved shows on any view that does not draw its own, round its scroll view
// unless that one refuses a ring.
View* Window::FocusRingView() const {
  // A window that is not key shows no ring, whatever has the focus.
  if (!firstResponder_ || firstResponder_ == this || !IsKeyWindow())
    return nullptr;
  auto* focused = static_cast<View*>(firstResponder_);
  View* clip = focused->Superview();
  View* scroll = clip ? clip->Superview() : nullptr;
  // A document is recognised by its place: the only subview of a "ClipView", whose own superview
  // is taken as the scroll view.
  const bool isDocument = scroll && std::strcmp(clip->ClassName(), "ClipView") == 0 &&
                          clip->Subviews().size() == 1 && clip->Subviews()[0].get() == focused;
  if (focusFromKeyboard_ && !focused->DrawsOwnFocusRing())
    return isDocument && scroll->GetFocusRingType() != FocusRingType::kNone ? scroll : focused;
  if (focused->GetFocusRingType() == FocusRingType::kNone)
    return nullptr;
  // The scroll view gets the ring if either of the two asks for an exterior one, and the focused
  // view's own refusal has already returned above.
  if (isDocument && scroll->GetFocusRingType() != FocusRingType::kNone &&
      (scroll->GetFocusRingType() == FocusRingType::kExterior ||
       focused->GetFocusRingType() == FocusRingType::kExterior))
    return scroll;
  return focused->GetFocusRingType() == FocusRingType::kExterior ? focused : nullptr;
}

// Three points wide round the frame, in the superview's coordinates (the canvas's now).
void Window::DrawFocusRing(View& view, gfx::Canvas& canvas) {
  canvas.Save();
  canvas.SetStrokeColor(GetSystemColor(SystemColor::kKeyboardFocusIndicator));
  canvas.SetLineWidth(3);
  canvas.StrokeRect(
      view.ConvertRectToView(view.FocusRingBounds(), view.Superview()).Inset(-1.5, -1.5));
  canvas.Restore();
}

gfx::Image Window::RenderContent() {
  // Draws only what is out of date, and does so for a window that is not visible too; the caller
  // gets a clone, not the window's own image.
  DisplayIfNeeded();
  return backing_.Clone();
}

}  // namespace appkit
