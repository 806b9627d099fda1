#pragma once

#include <memory>

#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"

class LImageBuffer;
struct LImageFormat;

// A picture of a packed image buffer (formats 0-6) for drawing; empty for a buffer without pixels,
// a planar or uninterpreted format, or a size the canvas does not take.
gfx::Image CreateCGImageFromImageBuffer(const LImageBuffer& buffer);

// Draws into an image buffer: the buffer's pixels are copied into a picture that a canvas draws
// into, and written back into the buffer when the renderer ends (while it is valid). The buffer
// must outlive the renderer. One thread.
class ImageRenderer {
 public:
  explicit ImageRenderer(LImageBuffer* buffer);
  ~ImageRenderer();
  ImageRenderer(const ImageRenderer&) = delete;
  ImageRenderer& operator=(const ImageRenderer&) = delete;

  // Gives the buffer `format` (default strides, new memory) and starts from a transparent picture.
  void SetFormat(const LImageFormat& format);
  // Whether the picture stands for the buffer (the buffer had packed pixels or a format was set).
  bool IsValid() const { return canvas_ != nullptr; }
  // The canvas over the picture; null when not valid.
  gfx::Canvas* Canvas() const { return canvas_.get(); }

 private:
  void WriteBack();

  LImageBuffer* buffer_;
  gfx::Image image_;
  std::unique_ptr<gfx::Canvas> canvas_;
};
