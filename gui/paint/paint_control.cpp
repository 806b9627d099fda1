/*
 * Binds a control object to a native view, paints it in device pixels and keeps its scale and
 * scroll position in step with the window. Attach finds the view by its tag and links view, mouse
 * handler and scale observer to the control; Detach undoes all of that and also runs from the
 * destructor. The bound view may be a scroll container, so work on the drawn view goes through a
 * lookup that steps to its document view. Drawing enters at DrawInContext, which sets up scale,
 * clips and opacity and calls Paint, whose base version hands the visible part of a scrolled
 * control to PaintContent.
 */
#include "gui/paint/paint_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/binding/view_binding.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/fonts/character_unit.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/views/mouse_capture.h"
#include "gui/window/mac_window.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

const LAssociationKey kPaintControlCompanionKey{"paint control companion"};
// Holds the clip outline as a vector of points. It is read while drawing and when deciding whether
// the control covers its view.
const LAssociationKey kPaintClipPolygonKey{"paint clip polygon"};

namespace {

// A cache entry marked this way is drawn again.
constexpr uint8_t kCacheInvalid = 0x81;

// The paint-control view behind a view: itself, or a scroll container's document view.
LCocoaPaintControlImpl* PaintViewBehind(appkit::View* view) {
  // A scroll container whose document view is not a paint-control view gives null, just like an
  // unrelated view.
  if (LCustomCocoaScrollView* scroll = AsCustomScrollView(view))
    return AsPaintControlView(scroll->DocumentView());
  return AsPaintControlView(view);
}

void CollectPaintViews(appkit::View* view, std::vector<LCocoaPaintControlImpl*>* out) {
  if (LCocoaPaintControlImpl* paintView = AsPaintControlView(view))
    out->push_back(paintView);
  for (const auto& subview : view->Subviews())
    CollectPaintViews(subview.get(), out);
}

// Commands posted to a paint-control view reach its control; a destroyed window's controls are
// unbound from their views.
class PaintControlCommandService : public LPaintControlCommands {
 public:
  bool DeliverCommand(appkit::View* view, uint32_t command, uint32_t extraDetail) override {
    LCocoaPaintControlImpl* paintView = PaintViewBehind(view);
    if (!paintView || !paintView->paintControl())
      return false;
    paintView->paintControl()->OnCommand(command, extraDetail);
    return true;
  }
  void DetachPaintControls(appkit::View* view) override {
    if (!view)
      return;
    // The walk over the subviews ends before the first control is detached, so nothing a control
    // does while unbinding can disturb the recursion.
    std::vector<LCocoaPaintControlImpl*> views;
    CollectPaintViews(view, &views);
    for (LCocoaPaintControlImpl* paintView : views) {
      if (LPaintControl* control = paintView->paintControl())
        control->Detach();
    }
  }
};

void InstallCommandService() {
  // Created on the first call and never deleted, so the installed pointer stays valid until the
  // process ends. A service installed earlier is kept.
  static PaintControlCommandService* service = new PaintControlCommandService();
  if (!LPaintControlCommands::Installed())
    LPaintControlCommands::Install(service);
}

}  // namespace

LPaintControl::LPaintControl() = default;

LPaintControl::~LPaintControl() {
  // The view and the notification centre both hold plain pointers to this object, so they must be
  // cleared before it goes.
  Detach();
}

appkit::View* LPaintControl::DrawingView() const {
  return PaintViewBehind(view_.get());
}

void LPaintControl::Attach(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  // Dropping the old binding first keeps a second Attach from leaving two observers or a view that
  // still points here.
  Detach();
  InstallCommandService();
  appkit::View* found = window ? FindSubviewWithTag(window->GetView(), id) : nullptr;
  if (found)
    backingScale = std::max(1.0, GetBackingScaleFactor(*found));
  LCocoaPaintControlImpl* drawing = nullptr;
  // The flag and the kind of view must agree: a control marked as scrolling binds only to a scroll
  // container, even if the tag belongs to a plain paint-control view.
  if (inScrollView)
    drawing = AsCustomScrollView(found) ? PaintViewBehind(found) : nullptr;
  else
    drawing = AsPaintControlView(found);
  if (!drawing)
    return;  // not a view a paint control draws into: stays unbound
  // Keeps the outer view, not the drawn one, and shares its ownership until Detach. The view
  // points back to the control without owning it.
  view_ = found->shared_from_this();
  window_ = window;
  id_ = id;
  drawing->setPaintControl(this);
  if (!drawing->ignoresMouseEvents())
    mouseHandler.Attach(drawing);
  RefreshSizeAndScale();
  // Registered with no particular sender, so the callback compares windows itself. It looks the
  // view up each time, as the view may have moved to another window or be gone.
  backingObserver_ = appkit::NotificationCenter::Default().AddObserver(
      appkit::kWindowDidChangeBackingPropertiesNotification, nullptr,
      [this](const appkit::Notification& n) {
        appkit::View* v = DrawingView();
        if (v && n.object == v->GetWindow())
          ScaleChanged();
      });
}

void LPaintControl::SetTransparent(LMacWindow* window, int id) {
  Attach(window, id);
  // If Attach bound nothing, there is no view here and the call has no effect.
  if (LCocoaPaintControlImpl* drawing = PaintViewBehind(view_.get()))
    drawing->setOpaque(false);
}

void LPaintControl::Detach() {
  // A zero handle means no observer, which lets Detach run repeatedly or on a control that was
  // never attached.
  if (backingObserver_) {
    appkit::NotificationCenter::Default().RemoveObserver(backingObserver_);
    backingObserver_ = 0;
  }
  // Looked up before view_ is reset, because the lookup starts from it.
  LCocoaPaintControlImpl* drawing = PaintViewBehind(view_.get());
  if (drawing)
    drawing->SetAssociatedObject(&kPaintControlCompanionKey, nullptr);
  LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::sharedMouseCapture();
  // Releases the capture only if this control's handler holds it, so a drag in another control
  // goes on.
  if (capture.getCapture() == &mouseHandler)
    capture.releaseCapture();
  mouseHandler.Detach();
  // Another control may have taken over the view in the meantime; its link is then left alone.
  if (drawing && drawing->paintControl() == this)
    drawing->setPaintControl(nullptr);
  view_.reset();
  window_ = nullptr;
}

void LPaintControl::InvalidateCache() {
  // The table's count and every entry after it.
  std::fill(cacheValid.begin(), cacheValid.end(), kCacheInvalid);
}

void LPaintControl::DetachAndClear() {
  InvalidateCache();
  cachedLayer.reset();
  Detach();
}

void LPaintControl::Redraw() {
  // Marking the cache makes the content be drawn anew; Invalidate alone only asks for a repaint
  // and leaves cached entries valid.
  InvalidateCache();
  Invalidate();
}

void LPaintControl::Invalidate() {
  if (appkit::View* drawing = DrawingView())
    drawing->SetNeedsDisplay(true);
}

void LPaintControl::InvalidateRect(const int rect[4]) {
  appkit::View* drawing = DrawingView();
  if (!drawing)
    return;
  // The rectangle is {left, top, right, bottom} in device pixels, the view works in points. At
  // scale 2, {20, 40, 120, 80} becomes a 50 x 20 area at (10, 20).
  const double s = GetBackingScaleFactor(*drawing);
  drawing->SetNeedsDisplayInRect(
      gfx::Rect(rect[0] / s, rect[1] / s, (rect[2] - rect[0]) / s, (rect[3] - rect[1]) / s));
}

void LPaintControl::AttachDefault(LWindow* window, int id) {
  // When no view can be added, an earlier binding stays as it was, since Attach is not reached.
  if (!AddPaintControlDefault(window, id))
    return;
  Attach(window, id);
}

void LPaintControl::RefreshSizeAndScale() {
  LCocoaPaintControlImpl* drawing = PaintViewBehind(view_.get());
  if (!drawing)
    return;
  backingScale = std::max(1.0, GetBackingScaleFactor(*drawing));
  drawing->updatePaintControlSize();
}

void LPaintControl::ScaleChanged() {
  appkit::View* drawing = DrawingView();
  if (!drawing)
    return;
  const double scale = std::max(1.0, GetBackingScaleFactor(*drawing));
  // Compares whole scales: 1 to 2 counts as a change, 1.2 to 1.4 does not, and then the stored
  // scale stays at 1.2.
  if (static_cast<int>(backingScale + 0.5) == static_cast<int>(scale + 0.5))
    return;
  // Called before the field is updated, so an override finds the old scale in backingScale and the
  // new one in its argument.
  OnScaleChanged(scale);
  if (!drawing->IsHiddenOrHasHiddenAncestor())
    drawing->SetNeedsDisplay(true);
  backingScale = scale;
  RefreshSizeAndScale();
}

void LPaintControl::DrawInContext(gfx::Canvas* canvas, const gfx::Rect& dirtyRect) {
  appkit::View* drawing = DrawingView();
  if (!window_ || !window_->IsAlive() || !drawing)
    return;
  // Without a canvas the control paints offscreen, and none of the scaling or clipping below
  // applies.
  if (!canvas) {
    PaintOffscreen();
    return;
  }
  const double s = GetBackingScaleFactor(*window_->GetView());
  gfx::Rect dirty = dirtyRect;
  canvas->Save();
  // At scale 2 the canvas is halved and the dirty area doubled: (10, 10, 50, 20) becomes (20, 20,
  // 100, 40), and pixel 20 lands on point 10 again.
  if (s > 1) {
    // Drawing counts device pixels.
    canvas->Scale(1 / s, 1 / s);
    dirty = dirty.Scaled(s);
  }
  {
    LPaintContext context;
    context.cg = canvas;
    context.view = drawing;
    // The area is moved back by the scroll offset: with scrollY at 100, a dirty top of 20 becomes
    // -80.
    context.rect =
        gfx::Rect(dirty.X() - scrollX, dirty.Y() - scrollY, dirty.Width(), dirty.Height());
    if (dimsWhenDisabled && !drawing->IsEnabled())
      context.SetAlpha(0.5);
    if (cornerRadius != 0) {
      const gfx::Rect bounds = drawing->Bounds();
      // The clip is in device pixels, one pixel in from each side: a 100 x 50 view at scale 2
      // gives 198 x 98 at (1, 1).
      canvas->ClipToRoundedRect(gfx::Rect(1, 1, bounds.Width() * s - 2, bounds.Height() * s - 2),
                                cornerRadius);
    }
    if (auto polygon = drawing->AssociatedObjectAs<std::vector<gfx::Point>>(&kPaintClipPolygonKey);
        polygon && polygon->size() >= 3) {
      // The canvas is already scaled here, so on a scaled display the points count device pixels
      // too. Fewer than three points enclose nothing and do not clip.
      canvas->ClipToPolygon(*polygon);
    }
    Paint(context);
  }
  // Undoes the scale and both clips, so the caller's canvas comes back as it was passed in.
  canvas->Restore();
}

bool LPaintControl::CoversItsView() const {
  const appkit::View* drawing = DrawingView();
  // Each condition rules out something that lets what lies behind show through: rounded corners,
  // dimming to half opacity or a clip outline. A stored outline of fewer than three points also
  // gives false, though it would not clip.
  return PaintsEveryPixel() && window_ && window_->IsAlive() && drawing && cornerRadius == 0 &&
         !(dimsWhenDisabled && !drawing->IsEnabled()) &&
         !drawing->AssociatedObjectAs<std::vector<gfx::Point>>(&kPaintClipPolygonKey);
}

void LPaintControl::Paint(LPaintContext& context) {
  LCustomCocoaScrollView* scroll = inScrollView ? AsCustomScrollView(view_.get()) : nullptr;
  // The base version paints only controls bound to a scroll container; a control of another kind
  // needs an override to show anything.
  if (!scroll || !context.cg)
    return;
  int visibleWidth = 0, visibleHeight = 0;
  context.GetPixelSize(&visibleWidth, &visibleHeight);
  const double s = backingScale;
  const double scroller = appkit::ScrollView::ScrollerWidth(appkit::ControlSize::kRegular,
                                                            appkit::ScrollerStyle::kOverlay);
  // Scroller widths are in points, so they are scaled first: one 15 points wide would take 30
  // pixels off at scale 2.
  if (scroll->IsVerticalScrollerShown())
    visibleWidth -= static_cast<int>(scroller * s);
  if (scroll->IsHorizontalScrollerShown())
    visibleHeight -= static_cast<int>(scroller * s);
  // The content paints the visible part from its top-left corner.
  const gfx::Point origin = scroll->ContentView()->Bounds().origin;
  context.cg->Save();
  // Moves the drawing origin to the visible corner, so PaintContent can start from (0, 0).
  // Truncation keeps the shift on whole pixels: 30.25 points at scale 2 is 60.5 and becomes 60.
  context.cg->Translate(static_cast<int>(origin.x * s), static_cast<int>(origin.y * s));
  PaintContent(context, visibleWidth, visibleHeight);
  context.cg->Restore();
}

int LPaintControl::GetCharWidth() const {
  // Unbound controls report 8, so layout code has a usable width before Attach.
  return window_ ? static_cast<int>(std::lround(window_->charWidthPixels)) : 8;
}

void LPaintControl::GetTotalSize(int* w, int* h) const {
  *w = totalWidth_;
  *h = totalHeight_;
}

void LPaintControl::SetTotalSize(int w, int h) {
  totalWidth_ = w;
  totalHeight_ = h;
}

void LPaintControl::SetViewSize(int visibleWidth, int visibleHeight) {
  // The ratio is taken once and then reused, so a run of resizes does not add up rounding errors.
  // With scrollY 300 of 1200 it is 0.25; if the total grows to 2000, the position becomes 500.
  if (!ratioTaken_) {
    ratioX_ = totalWidth_ > 0 ? static_cast<double>(scrollX) / totalWidth_ : 0;
    ratioY_ = totalHeight_ > 0 ? static_cast<double>(scrollY) / totalHeight_ : 0;
    ratioTaken_ = true;
  }
  // Content smaller than the visible part gives a maximum of 0, which pins the position to the
  // start.
  const int maxX = std::max(0, totalWidth_ - visibleWidth);
  const int maxY = std::max(0, totalHeight_ - visibleHeight);
  SetPosition(std::clamp(static_cast<int>(std::lround(ratioX_ * totalWidth_)), 0, maxX),
              std::clamp(static_cast<int>(std::lround(ratioY_ * totalHeight_)), 0, maxY));
}

void LPaintControl::MapSizeToControl(LPaintContext& context,
                                     int contentWidth,
                                     int contentHeight,
                                     float* outX,
                                     float* outY,
                                     int mode) {
  // With an empty content size neither the outputs nor the transform are touched, so callers
  // should set the outputs beforehand.
  if (contentWidth == 0 || contentHeight == 0)
    return;
  // The outputs are where the point (1, 1) lands under the transform as it was on entry, so they
  // must be computed before it changes.
  gfx::AffineTransform& t = context.transform;
  *outX = static_cast<float>(t.a + t.c + t.tx);
  *outY = static_cast<float>(t.b + t.d + t.ty);
  // These two modes flip the y axis. The transform is rebuilt from its translation alone, so
  // earlier scaling or rotation is dropped.
  if (mode == 0 || mode == 2)
    t = gfx::AffineTransform::Translation(t.tx, t.ty - 1).Scaled(1, -1);
  if (mode == 2 || mode == 3) {
    // One factor for both axes, from the control's shorter side and the content's longer one, so
    // the content fits whichever way it lies. A 200 x 100 control and 50 x 400 content give 100 /
    // 400 = 0.25.
    const double f =
        static_cast<double>(std::min(width, height)) / std::max(contentWidth, contentHeight);
    t = t.Scaled(f, f);
  } else {
    // Each axis is stretched on its own: the same sizes give 4 across and 0.25 down.
    t = t.Scaled(static_cast<double>(width) / contentWidth,
                 static_cast<double>(height) / contentHeight);
  }
}

void LPaintControl::MapSizeToUnit(LPaintContext& context,
                                  float* outX,
                                  float* outY,
                                  int mode,
                                  float firstSize,
                                  float secondSize) {
  gfx::AffineTransform& t = context.transform;
  *outX = static_cast<float>(t.a + t.c + t.tx);
  *outY = static_cast<float>(t.b + t.d + t.ty);
  if (mode == 0 || mode == 2)
    t = gfx::AffineTransform::Translation(t.tx, t.ty - 1).Scaled(1, -1);
  if (mode == 2 || mode == 3) {
    // Both sizes are divisors here and must not be zero. Sizes 4 and 2 give 0.5 for both axes.
    const double f = 1.0 / std::min(firstSize, secondSize);
    t = t.Scaled(f, f);
  } else {
    // The second size scales x and the first scales y: sizes 4 and 2 give 0.5 across and 0.25
    // down.
    t = t.Scaled(1.0 / secondSize, 1.0 / firstSize);
  }
}

void LPaintControl::GetPixelScale(const LPaintContext& context, float* x, float* y) const {
  // The results are the size of one output unit in the transform's own coordinates: without
  // rotation, an x scale of 0.25 gives 4. Each sum must be non-zero.
  const gfx::AffineTransform& t = context.transform;
  *x = static_cast<float>(1.0 / (t.a + t.c));
  *y = static_cast<float>(1.0 / (t.b + t.d));
}
