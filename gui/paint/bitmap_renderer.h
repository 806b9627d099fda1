#pragma once

#include <memory>

#include "gui/paint/paint_context.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"

class LImageBuffer;

// A paint context that draws straight into the memory of a format-0 image buffer (B, G, R, A,
// counted as premultiplied while drawn into), without a copy: what is drawn is in the buffer at
// once. For a buffer of another format, or one without memory, the context has no canvas and
// draws nothing. The buffer is not owned; it must outlive the renderer and keep its store while
// the renderer lives. One thread.
class BitmapRenderer {
 public:
  explicit BitmapRenderer(LImageBuffer* buffer);
  ~BitmapRenderer();
  BitmapRenderer(const BitmapRenderer&) = delete;
  BitmapRenderer& operator=(const BitmapRenderer&) = delete;

  LPaintContext& Context() { return context_; }

 private:
  LImageBuffer* buffer_;
  LPaintContext context_;
  gfx::Image image_;  // over buffer_'s memory
  std::unique_ptr<gfx::Canvas> canvas_;
};
