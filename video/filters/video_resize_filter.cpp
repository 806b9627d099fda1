/*
 * Fits frames into a canvas of one fixed size. The constructor settles the canvas format; each
 * read then takes one frame from the wrapped source and either passes it on, scales it to fill the
 * canvas, or scales it and centres it between borders. planar_ and scaled_ are working images that
 * stay with the filter between reads, while the result ends up in the caller's frame.
 */
#include "video/filters/video_resize_filter.h"

#include <cstdlib>

#include "image/format/pixel_formats.h"
#include "image/scale/scale_to_fit.h"
#include "image/transform/rotate_crop.h"

LVideoResizeFilter::LVideoResizeFilter(const LVideoSource& source,
                                       int32_t width,
                                       int32_t height,
                                       bool bicubic)
    : LVideoSourceFilter(source), bicubic_(bicubic) {
  format_.width = width;
  format_.height = height;
  // ReadFrame turns a YUYV frame into planar 4:2:0 before scaling it, so the announced format has
  // to change as well.
  if (format_.formatId == kImageFormatYuyv422)
    format_.formatId = kImageFormatYuv420;
  format_.ComputeStrides();
}

bool LVideoResizeFilter::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
    return false;
  // Tested after the inner read, so a frame has already been taken from the source when a bad
  // canvas format makes the read fail.
  if (!format_.IsValid()) {
    EnterErrorState(2);
    return false;
  }
  LImageBuffer& image = frame->image;
  if (image.GetFormat().width == format_.width && image.GetFormat().height == format_.height)
    return true;
  if (image.GetFormat().formatId == kImageFormatYuyv422) {
    LImageFormat shape = image.GetFormat();
    shape.formatId = kImageFormatYuv420;
    shape.storageMode = kStoragePlanesInBlock;
    shape.ComputeStrides();
    planar_.ReshapeLike(shape);
    if (!planar_.ConvertFrom(image) || !image.MoveFrom(planar_))
      return false;
  }
  const LImageFormat& in = image.GetFormat();
  FittedSize fitted = FitSizeKeepAspect(in.width, in.height, format_.width, format_.height);
  // Stretching by one pixel avoids a one-pixel border: 1280x720 fitted into 1280x721 keeps height
  // 720, which becomes 721 here.
  if (std::abs(fitted.width - format_.width) == 1)
    fitted.width = format_.width;
  if (std::abs(fitted.height - format_.height) == 1)
    fitted.height = format_.height;
  // A copy, because `in` refers to the format of image, which is reshaped to the canvas further
  // down.
  LImageFormat shape = in;
  shape.width = fitted.width;
  shape.height = fitted.height;
  shape.storageMode = kStoragePlanesInBlock;
  shape.ComputeStrides();
  scaled_.ReshapeLike(shape);
  if (!(bicubic_ ? scaled_.ScaleFromBicubic(image, &cache_) : scaled_.ScaleFrom(image, &cache_)))
    return false;
  if (fitted.width == format_.width && fitted.height == format_.height)
    return image.MoveFrom(scaled_);
  // Letterbox: the scaled picture centred, any odd border pixel on the right and at the bottom.
  LImageFormat canvas = shape;
  canvas.width = format_.width;
  canvas.height = format_.height;
  canvas.aspect = format_.aspect;
  canvas.ComputeStrides();
  image.ReshapeLike(canvas);
  // Zero or negative, so the cut-out begins outside the picture. 640x360 on 640x480 gives top -60:
  // rows 0 to 59 and 420 to 479 are border. The division truncates towards zero, so 357 rows give
  // -61, with 61 rows above and 62 below.
  const int32_t left = (fitted.width - format_.width) / 2;
  const int32_t top = (fitted.height - format_.height) / 2;
  const RotateCropParams rectangle{0, left, top, left + format_.width, top + format_.height};
  const int32_t id = canvas.formatId;
  const ImageResult result = IsPlanarImageFormat(id) || id == kImageFormatNv12
                                 ? RotateCropPlanar(rectangle, nullptr, image, scaled_)
                                 : RotateCropImage(rectangle, image, scaled_);
  return result == ImageResult::kDone;
}

LVideoSource LVideoSource::MakeResized(const LVideoSource& source,
                                       int32_t width,
                                       int32_t height,
                                       bool bicubic) {
  return LVideoSource::Make<LVideoResizeFilter>(source, width, height, bicubic);
}
