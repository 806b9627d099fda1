#pragma once

#include <atomic>
#include <cstdint>

#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control.h"
#include "image/buffer/image_buffer.h"
#include "video/display/image_buffer_painter.h"

// The paint control that shows video frames: a frame handed to it (PresentFrame, any thread)
// waits in the painter's next buffer, is taken over on the main thread, fitted into the control
// keeping its display shape (the picture rectangle, black around it) and drawn; a derived control
// may draw an overlay above the picture through off-screen composition. Main thread, except
// PresentFrame.
class TVVideoDisplayControl : public LPaintControl, public LImageBufferPainter {
 public:
  TVVideoDisplayControl() = default;
  ~TVVideoDisplayControl() override;

  // Frames handed over before Enable (LImageBufferPainter) are ignored.
  void Attach(LMacWindow* window, int id);
  // Any thread: takes `frame` as the next picture and asks the main thread to repaint. Packed
  // frames change places with the next buffer (`frame` ends with its former contents); other
  // formats are converted to BGRA with their pixel aspect reduced; an empty frame clears the
  // picture. A 4:2:0 frame is converted only at the size the control last painted it, the
  // decoded picture kept beside it for a fit to another size. False when frames are not taken
  // (before Enable, after Shutdown) or the conversion failed.
  virtual bool PresentFrame(LImageBuffer& frame);
  // The repaint after a posted frame (main thread).
  void OnFramePosted() override { RedrawRefit(); }
  // A hidden picture paints no frames: the player hands them on without waiting for a paint.
  void OnShowHide(int shown) override {
    if (!shown)
      StopPainting();
  }
  // Refits the picture and redraws the whole control.
  void RedrawRefit();
  // Redraws the picture rectangle only.
  void RedrawPicture();

  void Paint(LPaintContext& context) override;
  // An attached control paints every pixel: the picture, black round it, black without one.
  bool PaintsEveryPixel() const override { return attached_; }

  // {left, top, right, bottom} in device pixels of the control.
  const int32_t* PictureRect() const { return picture_; }

 protected:
  // Whether the picture and the overlay are composed off screen first.
  virtual bool ComposesOffscreen() const { return false; }
  // Draws above the picture; `width` x `height` is the composed area (the control's size).
  virtual void DrawOverlay(LPaintContext& /*context*/, int /*width*/, int /*height*/) {}

 private:
  // Fits the current frame, at its display shape (pixel aspect applied), into the control and
  // scales it into scaled_ unless it was made at that size.
  void Refit();
  const LImageBuffer& Drawn() const { return drawsCurrent_ ? current_ : scaled_; }
  void ComposeOffscreen(LPaintContext& context, const int dirty[4]);

  bool attached_ = false;
  LImageBuffer current_;
  LImageBuffer currentSource_;  // the decoded picture current_ was scaled from, or empty
  int32_t picture_[4] = {0, 0, 0, 0};
  bool refit_ = false;
  bool drawsCurrent_ = false;  // current_ was made at the picture's size: scaled_ is not used
  LImageBuffer scaled_;
  std::atomic<uint64_t> paintedSize_{0};  // width << 32 | height at the last paint
  LImageBuffer back_;
  LPaintContext offscreen_;
};

// Scales `source` to width x height pixels by nearest sampling into `out`: packed RGB formats keep
// their format; every other picture the conversion table takes to BGRA (format 0) becomes BGRA
// first (the drawing takes packed pixels only). False for a picture without such a route or a
// size that is not positive.
bool ScaleVideoPicture(const LImageBuffer& source, int width, int height, LImageBuffer* out);
