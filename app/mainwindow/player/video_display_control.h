#pragma once

#include <cstdint>
#include <mutex>

#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control.h"
#include "image/buffer/image_buffer.h"
#include "video/source/video_frame.h"

// The paint control that shows video frames: frames handed to it (PresentFrame) are kept as the
// pending frame, taken over at the next paint, fitted into the control keeping their shape (the
// picture rectangle, black around it) and drawn; a derived control may draw an overlay above the
// picture through off-screen composition. Main thread, except PresentFrame, which any thread may
// call (the pending frame is guarded by the control's lock).
class TVVideoDisplayControl : public LPaintControl {
 public:
  TVVideoDisplayControl() = default;

  // Frames handed over before Enable are ignored.
  void Enable() { accepting_ = true; }
  void Attach(LMacWindow* window, int id);
  // Keeps a copy of the frame as the pending frame; false when not accepting or not copied.
  bool PresentFrame(const VideoFrame& frame);
  // Refits the picture and redraws the whole control.
  void RedrawRefit();
  // Redraws the picture rectangle only.
  void RedrawPicture();

  void Paint(LPaintContext& context) override;

  // {left, top, right, bottom} in device pixels of the control.
  const int32_t* PictureRect() const { return picture_; }

 protected:
  // Whether the picture and the overlay are composed off screen first.
  virtual bool ComposesOffscreen() const { return false; }
  // Draws above the picture; `width` x `height` is the composed area (the control's size).
  virtual void DrawOverlay(LPaintContext& /*context*/, int /*width*/, int /*height*/) {}

 private:
  // Fits the current frame into the control and scales it into scaled_.
  void Refit();
  void ComposeOffscreen(LPaintContext& context, const int dirty[4]);

  bool attached_ = false;
  bool accepting_ = false;
  bool pending_ = false;
  std::mutex lock_;  // guards pendingFrame_ and pending_
  VideoFrame pendingFrame_;
  VideoFrame current_;
  int32_t picture_[4] = {0, 0, 0, 0};
  bool refit_ = false;
  LImageBuffer scaled_;
  LImageBuffer back_;
  LPaintContext offscreen_;
};

// Scales `source` to width x height pixels by nearest sampling into `out`: packed RGB formats keep
// their format; every other picture the conversion table takes to BGRA (format 0) becomes BGRA
// first (the drawing takes packed pixels only). False for a picture without such a route or a
// size that is not positive.
bool ScaleVideoPicture(const LImageBuffer& source, int width, int height, LImageBuffer* out);
