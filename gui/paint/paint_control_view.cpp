/*
 * Hosts a paint control in a view and passes on what happens to the view. Frame changes arrive
 * through a notification and become a pixel size in the control, drawing goes through DrawRect to
 * the control's DrawInContext, and visibility and focus changes become its events. A picture given
 * to updateLayerWithImage takes the place of that drawing on a layer-backed view. The control
 * pointer may be null at any time, so each path checks it first. The creation functions at the end
 * build the view, alone or inside a scroll container.
 */
#include "gui/paint/paint_control_view.h"

#include "gui/controls/custom_scroll_view.h"
#include "gui/fonts/character_unit.h"
#include "gui/paint/paint_control.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/clip_view.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

LCocoaPaintControlImpl::LCocoaPaintControlImpl(const gfx::Rect& rect,
                                               int cid,
                                               LMacWindow* llibWindow)
    : LCocoaViewBase(rect, llibWindow) {
  SetTag(cid);
  // The callback captures this view, so the observer has to be removed in the destructor;
  // otherwise a later notification would call into a destroyed view.
  frameObserver_ = appkit::NotificationCenter::Default().AddObserver(
      appkit::kViewFrameDidChangeNotification, this,
      [this](const appkit::Notification&) { updatePaintControlSize(); });
}

LCocoaPaintControlImpl::~LCocoaPaintControlImpl() {
  appkit::NotificationCenter::Default().RemoveObserver(frameObserver_);
  pPaintControl_ = nullptr;
  imgLayer_.reset();
}

LPaintControlEvents* LCocoaPaintControlImpl::PaintControl() const {
  return pPaintControl_;
}

bool LCocoaPaintControlImpl::WindowAlive() const {
  return llibWindow() && llibWindow()->IsAlive();
}

void LCocoaPaintControlImpl::updatePaintControlSize() {
  if (!llibWindow() || !pPaintControl_)
    return;
  gfx::Size size = Frame().size;
  appkit::View* clip = Superview();
  appkit::View* scroll = clip ? clip->Superview() : nullptr;
  // A document view sits two levels below its scroll view, with the clip view between. Its own
  // frame covers the whole content, so the scroll view's frame is used as the control's size.
  if (LCustomCocoaScrollView* scrollView = AsCustomScrollView(scroll);
      scrollView && scrollView->DocumentView() == this) {
    size = scrollView->Frame().size;
  }
  const double s = GetBackingScaleFactor(*this);
  // Adding 0.5 before the cut rounds to the nearest pixel: 50.3 points at scale 2 give 100.6, then
  // 101.1, then 101.
  const int w = static_cast<int>(size.width * s + 0.5);
  const int h = static_cast<int>(size.height * s + 0.5);
  if (w != pPaintControl_->width || h != pPaintControl_->height) {
    // Both fields are stored before the call, because OnSizeChanged reads the new size from them.
    pPaintControl_->width = w;
    pPaintControl_->height = h;
    pPaintControl_->OnSizeChanged();
  }
}

void LCocoaPaintControlImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty() || !WindowAlive() || !GetWindow() || !GetWindow()->IsVisible())
    return;
  // An opaque view promises to cover its bounds, so the background is laid down first and shows
  // wherever the control paints nothing, or when no control is bound.
  if (IsOpaque()) {
    canvas.SetFillColor(appkit::GetSystemColor(appkit::SystemColor::kWindowBackground));
    canvas.FillRect(Bounds());
  }
  if (!pPaintControl_)
    return;
  // Brings the size up to date during a live resize, so the control does not paint with the
  // previous one.
  if (InLiveResize())
    updatePaintControlSize();
  pPaintControl_->DrawInContext(&canvas, dirtyRect);
}

// With a layer picture in use the control's drawing is not what shows, so its promise to cover the
// view cannot count.
bool LCocoaPaintControlImpl::DrawsEveryPixel() const {
  return pPaintControl_ && !WantsUpdateLayer() && GetWindow() && GetWindow()->IsVisible() &&
         pPaintControl_->CoversItsView();
}

void LCocoaPaintControlImpl::ResetCursorRects() {
  if (auto cursor = AssociatedObjectAs<appkit::Cursor>(&kDefaultCursorKey))
    AddCursorRect(Bounds(), cursor);
  else
    DiscardCursorRects();
}

void LCocoaPaintControlImpl::ViewDidHide() {
  if (pPaintControl_)
    pPaintControl_->OnShowHide(0);
}

void LCocoaPaintControlImpl::ViewDidUnhide() {
  if (pPaintControl_)
    pPaintControl_->OnShowHide(1);
}

bool LCocoaPaintControlImpl::BecomeFirstResponder() {
  const bool accepted = LCocoaViewBase::BecomeFirstResponder();
  // The control hears of focus only after the base class has accepted the change, and its handler
  // has no say in the result.
  if (accepted && pPaintControl_ && WindowAlive())
    pPaintControl_->OnFocusGained();
  return accepted;
}

bool LCocoaPaintControlImpl::ResignFirstResponder() {
  const bool accepted = LCocoaViewBase::ResignFirstResponder();
  if (accepted && pPaintControl_ && WindowAlive())
    pPaintControl_->OnFocusLost();
  return accepted;
}

// Until a picture has been stored, a layer-backed view still draws through DrawRect.
bool LCocoaPaintControlImpl::WantsUpdateLayer() const {
  return WantsLayer() && imgLayer_ != nullptr;
}

void LCocoaPaintControlImpl::UpdateLayer() {
  if (appkit::View::Layer* layer = GetLayer())
    layer->contents = imgLayer_;
}

void LCocoaPaintControlImpl::updateLayerWithImage(const std::shared_ptr<const gfx::Image>& image,
                                                  int /*width*/,
                                                  int /*height*/,
                                                  uint8_t alpha) {
  appkit::View::Layer* layer = GetLayer();
  // Pictures are told apart by address alone, so a repeated call with the same one skips the copy
  // and the redraw. A null picture after a real one drops the copy, and drawing goes back to
  // DrawRect.
  if (!layer || image.get() == imgLayerSource_)
    return;
  imgLayerSource_ = image.get();
  imgLayer_ = image ? std::make_shared<const gfx::Image>(image->Clone()) : nullptr;
  layer->opacity = alpha / 255.0;
  // The picture may be translucent, so what lies behind the view has to be drawn too.
  setOpaque(false);
  SetNeedsDisplay(true);
}

LCocoaPaintControlImpl* AsPaintControlView(appkit::View* view) {
  // The paint-control view or a subclass of it (those answer IsPaintControlView too).
  LCocoaViewBase* base = ViewBaseOf(view);
  if (!base || !base->IsPaintControlView())
    return nullptr;
  return static_cast<LCocoaPaintControlImpl*>(base);
}

appkit::View* LWindow::CreatePaintControlView(LWindow* window,
                                              int id,
                                              int x,
                                              int y,
                                              int width,
                                              int height,
                                              const LPaintControlViewOptions& options) {
  if (!window || !window->GetView())
    return nullptr;
  const gfx::Rect rect(x, y, width, height);
  std::shared_ptr<appkit::View> outer;
  std::shared_ptr<LCocoaPaintControlImpl> paintView;
  if (options.horizontalScroller || options.verticalScroller) {
    auto scroll = std::make_shared<LCustomCocoaScrollView>(rect, id);
    scroll->SetHasHorizontalScroller(options.horizontalScroller);
    scroll->SetHasVerticalScroller(options.verticalScroller);
    const gfx::Size content = scroll->ContentSize();
    // The document view gets the tag -1 because the id belongs to the scroll container. A lookup
    // by id must find the container, which is what a scrolling control attaches to.
    paintView = std::make_shared<LCocoaPaintControlImpl>(
        gfx::Rect(0, 0, content.width, content.height), -1, window);
    scroll->setSubView(paintView);
    // A scrolling control paints relative to the visible corner, so pixels copied from the old
    // position would be wrong.
    scroll->ContentView()->SetCopiesOnScroll(false);
    outer = scroll;
  } else {
    paintView = std::make_shared<LCocoaPaintControlImpl>(rect, id, window);
    outer = paintView;
  }
  paintView->SetWantsLayer(options.layerBacked);
  paintView->setIgnoresMouseEvents(options.ignoresMouseEvents);
  window->GetView()->AddSubview(outer);
  // The window's view tree keeps the view alive after the local pointers are gone; the caller gets
  // a pointer it does not own.
  return outer.get();
}

appkit::View* AddPaintControlDefault(LWindow* window, int id) {
  return LWindow::CreatePaintControlView(window, id, 0, -300, 500, 30, LPaintControlViewOptions{});
}

appkit::View* CreatePaintControlStrip(LWindow* window, int id, int x, int y, int width) {
  constexpr int kStripHeight = 25;
  return LWindow::CreatePaintControlView(window, id, x, y, width, kStripHeight,
                                         LPaintControlViewOptions{});
}
