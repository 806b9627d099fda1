#pragma once

#include <cstdint>
#include <memory>

#include "gui/views/view_base.h"
#include "platform/appkit/notification_center.h"

class LPaintControl;
class LWindow;

// The options of a paint-control view, in this order.
struct LPaintControlViewOptions {
  bool horizontalScroller = false;
  bool verticalScroller = false;
  uint8_t unused[3] = {0, 0, 0};
  bool layerBacked = false;
  bool ignoresMouseEvents = false;
};

// The view that hosts a paint control: it forwards drawing, size, focus and visibility to the
// control (not owned; the control unbinds itself), and can show a ready-made picture as its layer
// contents. Its tag is the control id. Owned by the window's view tree; main thread only.
class LCocoaPaintControlImpl : public LCocoaViewBase {
 public:
  LCocoaPaintControlImpl(const gfx::Rect& rect, int cid, LMacWindow* llibWindow);
  ~LCocoaPaintControlImpl() override;
  const char* ClassName() const override { return "LCocoaPaintControlImpl"; }

  LPaintControl* paintControl() const { return pPaintControl_; }
  void setPaintControl(LPaintControl* control) { pPaintControl_ = control; }
  bool IsPaintControlView() const override { return true; }
  LPaintControlEvents* PaintControl() const override;
  bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
  void setIgnoresMouseEvents(bool ignores) { ignoresMouseEvents_ = ignores; }

  // Stores the pixel size (the enclosing scroll view's frame for a document view, else the own
  // frame, times the backing scale, rounded) in the control and tells it when it changed.
  void updatePaintControlSize();
  // Keeps a copy of a new picture as layer contents at alpha / 255 and turns the view
  // non-opaque; the same picture again changes nothing. Only for a layer-backed view.
  void updateLayerWithImage(const std::shared_ptr<const gfx::Image>& image,
                            int width,
                            int height,
                            uint8_t alpha);
  const gfx::Image* layerImage() const { return imgLayer_.get(); }

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  bool DrawsEveryPixel() const override;
  void ResetCursorRects() override;
  void ViewDidHide() override;
  void ViewDidUnhide() override;
  void ViewDidEndLiveResize() override { updatePaintControlSize(); }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  bool WantsUpdateLayer() const override;
  void UpdateLayer() override;

 private:
  // The window object is alive (view attached, not closing).
  bool WindowAlive() const;

  LPaintControl* pPaintControl_ = nullptr;
  bool ignoresMouseEvents_ = false;
  std::shared_ptr<const gfx::Image> imgLayer_;  // own copy
  const gfx::Image* imgLayerSource_ = nullptr;  // the picture it was copied from
  appkit::ObserverId frameObserver_ = 0;
};

// The view as a paint-control view, or null.
LCocoaPaintControlImpl* AsPaintControlView(appkit::View* view);

// A paint control at {0, -300, 500, 30} (points) without options; placed later by the layout.
appkit::View* AddPaintControlDefault(LWindow* window, int id);
// A paint-control strip 25 points high at (x, y), `width` wide, without options.
appkit::View* CreatePaintControlStrip(LWindow* window, int id, int x, int y, int width);
