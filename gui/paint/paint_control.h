#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/views/paint_control_events.h"
#include "gui/views/paint_control_mouse_handler.h"
#include "platform/appkit/notification_center.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace appkit {
class View;
}
namespace gfx {
class Canvas;
}
class LCocoaPaintControlImpl;
class LMacWindow;
class LPaintContext;
class LWindow;

// A custom-drawn control: an object of the program that paints into a paint-control view
// (LCocoaPaintControlImpl), or into the document view of a scroll container for a scrolling
// one, found by control id in its window. It keeps its size in device pixels and the backing
// scale, receives the view's pointer, key, focus, size and visibility events through its virtual
// operations, and paints through a paint context. The program owns its paint controls; the view
// only points at its control, and Detach (run by the destructor and when the window is destroyed)
// unbinds the two. Main thread only.
class LPaintControl : public LPaintControlEvents, public LPaintControlCommandOperation {
 public:
  LPaintControl();
  ~LPaintControl() override;
  LPaintControl(const LPaintControl&) = delete;
  LPaintControl& operator=(const LPaintControl&) = delete;

  // --- Binding.
  // Binds to the window's view of that id: an LCocoaPaintControlImpl, or an
  // LCustomCocoaScrollView when `inScrollView` is set. Any other view leaves the control unbound.
  void Attach(LMacWindow* window, int id);
  // Attach, then the drawing view lets what is behind it show through.
  void SetTransparent(LMacWindow* window, int id);
  // Releases the mouse capture held by the control's handler and the view.
  void Detach();
  // Marks the whole drawing cache invalid and drops the cached layer, then Detach.
  void DetachAndClear();
  // Marks the drawing cache invalid and the view as needing display.
  void Redraw();
  // Marks the view as needing display.
  void Invalidate();
  // Marks a rectangle of device pixels {left, top, right, bottom} as needing display.
  void InvalidateRect(const int rect[4]);
  // Creates a paint-control view for the id in the window and attaches the control.
  void AttachDefault(LWindow* window, int id);

  // The view bound to the control (the scroll container for a scrolling one) and the view it
  // draws into; null when unbound.
  appkit::View* GetBoundView() const { return view_.get(); }
  appkit::View* DrawingView() const;
  LMacWindow* GetWindow() const { return window_; }

  // --- Drawing: the paint-control view's entry with the canvas and the dirty rectangle in the
  // view's points; a null canvas runs PaintOffscreen instead.
  void DrawInContext(gfx::Canvas* canvas, const gfx::Rect& dirtyRect);
  // The size in device pixels and the backing scale, from the drawing view.
  void RefreshSizeAndScale();

  // --- Sizes and scrolling.
  // The window's character width in pixels, rounded; 8 without a window.
  int GetCharWidth() const;
  void GetTotalSize(int* width, int* height) const;
  void SetTotalSize(int width, int height);
  // Keeps the scroll position at the same fraction of the total (taken on the first call) for a
  // new visible size, moving through SetPosition.
  void SetViewSize(int visibleWidth, int visibleHeight);

  // --- Coordinate set-up on a paint context's transform (see the implementation).
  void MapSizeToControl(LPaintContext& context,
                        int contentWidth,
                        int contentHeight,
                        float* outX,
                        float* outY,
                        int mode);
  void MapSizeToUnit(LPaintContext& context,
                     float* outX,
                     float* outY,
                     int mode,
                     float firstSize,
                     float secondSize);
  void GetPixelScale(const LPaintContext& context, float* x, float* y) const;

  // --- The events every paint control may take.
  bool OnKeyDown(const LKey&) override { return false; }
  bool OnKeyRepeat(const LKey&) override { return false; }
  bool OnKeyUp(const LKey&) override { return false; }
  bool OnChar(char32_t) override { return false; }
  void OnFocusGained() override {}
  void OnFocusLost() override {}
  void OnMouseEnter() override {}
  void OnMouseLeave() override {}
  void OnLButtonDown(int32_t, int32_t) override {}
  void OnLButtonDblClk(int32_t, int32_t) override {}
  void OnLButtonUp(int32_t, int32_t) override {}
  void OnRButtonUp(int32_t, int32_t) override {}
  void OnRButtonDown(int32_t, int32_t) override {}
  void OnMouseMove(int32_t, int32_t) override {}
  void OnVScroll(int32_t, int32_t, int32_t) override {}
  void OnHScroll(int32_t, int32_t, int32_t) override {}
  int32_t Width() const override { return width; }
  int32_t Height() const override { return height; }
  // The new pixel size is in width and height already.
  virtual void OnSizeChanged() {}
  // 1 shown, 0 hidden.
  virtual void OnShowHide(int /*shown*/) {}
  virtual void OnScaleChanged(double /*scale*/) {}
  // A command delivered to the control's view (a pop-up menu's choice, for one).
  virtual void OnCommand(uint32_t /*command*/, uint32_t /*extraDetail*/) {}
  // A pop-up menu the control opened hands it the chosen command: OnCommand.
  void OnPaintControlCommand(uint32_t command, uint32_t extraDetail) override {
    OnCommand(command, extraDetail);
  }
  // The size a surface-hosted control was given (LPaintSurfaceBridge).
  virtual void OnSize(int /*width*/, int /*height*/) {}
  // Paints the control. The default for a scrolling control translates by the scroll offset and
  // paints the visible part through PaintContent.
  virtual void Paint(LPaintContext& context);
  // The content of a scrolling control, of the visible size in pixels.
  virtual void PaintContent(LPaintContext& /*context*/,
                            int /*visibleWidth*/,
                            int /*visibleHeight*/) {}
  // Drawing without a graphics context (into the control's own off-screen store).
  virtual void PaintOffscreen() {}
  // True when Paint paints every pixel it is asked to draw with opaque colour; false unless the
  // control says so.
  virtual bool PaintsEveryPixel() const { return false; }
  // PaintsEveryPixel, as the view draws the control now: not dimmed, not cut to rounded corners
  // or a polygon, in a window that is alive.
  bool CoversItsView() const;
  // Moves the scroll position (SetViewSize).
  virtual void SetPosition(int x, int y) {
    scrollX = x;
    scrollY = y;
  }

  // --- Fields.
  int32_t width = 0;  // device pixels
  int32_t height = 0;
  bool inScrollView = false;  // set before Attach by a control that scrolls
  double backingScale = 1.0;
  bool dimsWhenDisabled = false;  // draws at half opacity while the view is disabled
  int cornerRadius = 0;           // pixels; 0 for square corners
  int scrollX = 0;                // scroll position in pixels
  int scrollY = 0;
  // The cache-valid table of cached drawing: one byte per cached part, 0x81 marks it invalid.
  std::vector<uint8_t> cacheValid;
  std::shared_ptr<const gfx::Image> cachedLayer;
  LPaintControlMouseHandler mouseHandler{this};

 private:
  void InvalidateCache();
  void ScaleChanged();

  std::shared_ptr<appkit::View> view_;
  LMacWindow* window_ = nullptr;
  int id_ = 0;
  appkit::ObserverId backingObserver_ = 0;
  int totalWidth_ = 0;
  int totalHeight_ = 0;
  bool ratioTaken_ = false;
  double ratioX_ = 0;
  double ratioY_ = 0;
};

// On a paint control's drawing view: a companion object of the control, removed on Detach.
extern const LAssociationKey kPaintControlCompanionKey;
// On a paint control's drawing view: a polygon (std::vector<gfx::Point>, device pixels) that the
// control's drawing is clipped to.
extern const LAssociationKey kPaintClipPolygonKey;
