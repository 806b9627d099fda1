#pragma once

#include <cstdint>
#include <memory>

#include "image/buffer/image_buffer.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"

// Lets the drawing code paint into an image buffer of any format the conversion table takes to and
// from format 0: the target's pixels are converted into a cached format-0 buffer, a canvas draws
// straight into that buffer's memory (its colours counting as premultiplied), and at the end the
// cached pixels are converted back into the target, while the target still is a valid buffer with
// a store. The target is not owned and must outlive the renderer. One thread.
class ImageRenderer {
 public:
  explicit ImageRenderer(LImageBuffer* target);
  ~ImageRenderer();
  ImageRenderer(const ImageRenderer&) = delete;
  ImageRenderer& operator=(const ImageRenderer&) = delete;

  // Builds the cached buffer and canvas again when the target's width or height changed. The
  // canvas may be replaced: read Canvas() again afterwards.
  void Sync();
  // Converts the cached pixels to the format `formatId` (nothing when it has it already). Only a
  // format-0 cache keeps a canvas; a failed conversion leaves no cache and no canvas.
  void SetFormat(int32_t formatId);

  // Whether there is a canvas to draw with (the target's pixels could be brought to format 0).
  bool IsValid() const { return canvas_ != nullptr; }
  // The canvas over the cached buffer; null when not valid.
  gfx::Canvas* Canvas() const { return canvas_.get(); }

 private:
  // Converts the target into the cache and puts a canvas over it.
  void Build();
  // Drops the canvas and then the cache.
  void Release();
  // Puts a canvas over a format-0 cache that has none.
  void AttachCanvas();
  void DropCanvas();

  LImageBuffer* target_;
  LImageBuffer cached_;
  gfx::Image image_;  // over cached_'s memory
  std::unique_ptr<gfx::Canvas> canvas_;
};
