#include "image/render/image_renderer.h"

#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/pixels/pixel_access.h"

namespace {

// The formats whose pixels carry colours the renderer reads and writes.
bool IsDrawableFormat(int32_t id) {
  return id >= kImageFormatBgra32 && id <= kImageFormatRgb24;
}

}  // namespace

gfx::Image CreateCGImageFromImageBuffer(const LImageBuffer& buffer) {
  const LImageFormat& format = buffer.GetFormat();
  if (!buffer.IsValid() || !IsDrawableFormat(format.formatId) || !buffer.GetPlane())
    return gfx::Image();
  const PixelReadFunction read = GetPixelReadFunction(format.formatId);
  const uint64_t step = ImageFormatAccessBytes(format.formatId);
  const bool hasAlpha = ImageFormatHasAlpha(format.formatId);
  const uint64_t width = static_cast<uint64_t>(format.width);
  const uint64_t height = static_cast<uint64_t>(format.height);
  std::vector<uint8_t> rgba(width * height * 4);
  uint8_t* out = rgba.data();
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* row = buffer.GetPlane() + y * format.rowStride;
    for (uint64_t x = 0; x < width; ++x, out += 4) {
      const uint32_t colour = read(row + x * step);
      out[0] = colour >> 16 & 0xFF;
      out[1] = colour >> 8 & 0xFF;
      out[2] = colour & 0xFF;
      out[3] = hasAlpha ? colour >> 24 : 0xFF;
    }
  }
  return gfx::Image::FromPixels(rgba.data(), format.width, format.height, format.width * 4,
                                gfx::Image::PixelFormat::kRgba8);
}

ImageRenderer::ImageRenderer(LImageBuffer* buffer) : buffer_(buffer) {
  image_ = CreateCGImageFromImageBuffer(*buffer_);
  if (!image_.IsEmpty())
    canvas_ = std::make_unique<gfx::Canvas>(image_);
}

ImageRenderer::~ImageRenderer() {
  if (IsValid())
    WriteBack();
}

void ImageRenderer::SetFormat(const LImageFormat& format) {
  canvas_.reset();
  image_ = gfx::Image();
  if (!IsDrawableFormat(format.formatId))
    return;
  buffer_->AllocateLikeDefault(format);
  if (!buffer_->IsValid())
    return;
  image_ = gfx::Image::Create(format.width, format.height);
  if (!image_.IsEmpty())
    canvas_ = std::make_unique<gfx::Canvas>(image_);
}

void ImageRenderer::WriteBack() {
  const LImageFormat& format = buffer_->GetFormat();
  uint8_t* plane = buffer_->GetWritablePlane();
  if (!plane || format.width != image_.Width() || format.height != image_.Height())
    return;
  const PixelWriteFunction write = GetPixelWriteFunction(format.formatId);
  const uint64_t step = ImageFormatAccessBytes(format.formatId);
  for (int y = 0; y < format.height; ++y) {
    uint8_t* row = plane + static_cast<uint64_t>(y) * format.rowStride;
    for (int x = 0; x < format.width; ++x) {
      const gfx::Rgba8 p = image_.PixelAt(x, y);
      write(row + static_cast<uint64_t>(x) * step,
            uint32_t{p.a} << 24 | uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b);
    }
  }
}
