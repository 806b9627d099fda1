/*
 * Keeps a format-0 working copy of the target and a canvas over the copy's memory. Build fills the
 * copy and AttachCanvas lays the canvas over it; drawing reaches the target only when the
 * destructor converts the copy back. Since image_ refers to cached_'s memory, DropCanvas has to
 * run before that memory is replaced or freed.
 */
#include "image/render/image_renderer.h"

#include "image/format/image_format.h"
#include "image/format/pixel_formats.h"

ImageRenderer::ImageRenderer(LImageBuffer* target) : target_(target) {
  Build();
}

ImageRenderer::~ImageRenderer() {
  DropCanvas();
  if (target_->IsValid())
    (void)target_->ConvertFrom(cached_);  // in the target's own format and strides
  cached_.MakeEmpty();
}

void ImageRenderer::Sync() {
  const LImageFormat& target = target_->GetFormat();
  const LImageFormat& cached = cached_.GetFormat();
  // Only the size is compared. A target that merely changed its format keeps the cached drawing,
  // and the destructor converts into the format it has by then.
  if (target.width == cached.width && target.height == cached.height)
    return;
  Release();
  Build();
}

void ImageRenderer::SetFormat(int32_t formatId) {
  const LImageFormat& cached = cached_.GetFormat();
  if (cached.formatId != formatId) {
    DropCanvas();
    LImageBuffer next;
    if (!next.AllocateStore(LImageFormat::Make(formatId, cached.width, cached.height), 0, 0, 0) ||
        !next.ConvertFrom(cached_)) {
      cached_.MakeEmpty();
      return;
    }
    (void)cached_.MoveFrom(next);
  }
  AttachCanvas();
}

void ImageRenderer::Build() {
  // The cache is format 0 with its own default strides, whatever the target's rows look like.
  const LImageFormat& target = target_->GetFormat();
  if (!target_->IsValid() ||
      !cached_.AllocateStore(LImageFormat::Make(kImageFormatBgra32, target.width, target.height), 0,
                             0, 0) ||
      !cached_.ConvertFrom(*target_)) {
    cached_.MakeEmpty();
    return;
  }
  AttachCanvas();
}

void ImageRenderer::Release() {
  DropCanvas();
  cached_.MakeEmpty();
}

void ImageRenderer::AttachCanvas() {
  const LImageFormat& cached = cached_.GetFormat();
  // An existing canvas is kept, so SetFormat with the present format does not disturb it.
  if (canvas_ || cached.formatId != kImageFormatBgra32 || !cached_.IsValid())
    return;
  image_ = gfx::Image::OverPixels(cached_.GetWritablePlane(), cached.width, cached.height,
                                  static_cast<int64_t>(cached.rowStride));
  if (!image_.IsEmpty())
    canvas_ = std::make_unique<gfx::Canvas>(image_);
}

void ImageRenderer::DropCanvas() {
  canvas_.reset();
  image_ = gfx::Image();
}
