/*
 * Wraps the buffer's writable plane in an image and that image in a canvas, then publishes the
 * canvas through the paint context; each early return leaves `cg` unset, so users test it before
 * drawing.
 */
#include "gui/paint/bitmap_renderer.h"

#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "image/format/pixel_formats.h"

BitmapRenderer::BitmapRenderer(LImageBuffer* buffer) : buffer_(buffer) {
  const LImageFormat& format = buffer_->GetFormat();
  if (format.formatId != kImageFormatBgra32 || !buffer_->IsValid())
    return;
  image_ = gfx::Image::OverPixels(buffer_->GetWritablePlane(), format.width, format.height,
                                  static_cast<int64_t>(format.rowStride));
  if (image_.IsEmpty())
    return;
  canvas_ = std::make_unique<gfx::Canvas>(image_);
  // Canvas coordinates already run top-down like buffer rows: the base transform is the identity.
  canvas_->SetLineCap(gfx::LineCap::kSquare);
  context_.cg = canvas_.get();
  context_.rect = gfx::Rect(0, 0, format.width, format.height);
  context_.transform = canvas_->GetTransform();
}

BitmapRenderer::~BitmapRenderer() {
  // Taken down in reverse order of construction, so neither the context nor the canvas outlives
  // what it points into.
  context_.cg = nullptr;
  canvas_.reset();
  image_ = gfx::Image();
}
