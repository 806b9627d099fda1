/*
 * Centres unscaled frames on a canvas of fixed size. MakeConverted first brings formats the copies
 * do not take to BGRA, then wraps the result. ReadFrame reads into `internal_` and either moves
 * the image on, when the sizes match, or cuts and pads it with a copy at angle 0. `planar_` serves
 * only as the step between YUYV frames and that copy.
 */
#include "video/filters/video_convert_filter.h"

#include <algorithm>

#include "image/format/pixel_formats.h"
#include "image/transform/rotate_crop.h"
#include "video/filters/converting_video_source.h"

LVideoConvertFilter::LVideoConvertFilter(const LVideoSource& source, int32_t width, int32_t height)
    : LVideoSourceFilter(source) {
  format_.width = width;
  format_.height = height;
  format_.ComputeStrides();
}

bool LVideoConvertFilter::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (!LVideoSourceFilter::ReadFrame(owner, &internal_, limitMs))
    return false;
  const LImageFormat& in = internal_.image.GetFormat();
  if (in.width == format_.width && in.height == format_.height) {
    if (!frame->image.MoveFrom(internal_.image))
      return false;
    frame->time = internal_.time;
    frame->tag = internal_.tag;
    // The image has moved to the caller, so its time and tag are cleared with it.
    internal_.time = 0;
    internal_.tag = 0;
    return true;
  }
  frame->time = internal_.time;
  if (format_.width == 0 || format_.height == 0) {
    frame->image.ReshapeLike(format_);
    return true;
  }
  // Positive offsets crop the frame's centre, negative ones pad around it.
  const int32_t left = (in.width - format_.width) / 2;
  const int32_t top = (in.height - format_.height) / 2;
  const int32_t right = left + format_.width;
  const int32_t bottom = top + format_.height;
  // A negative canvas side would put right before left, so the edges are sorted.
  const RotateCropParams rectangle{0, std::min(left, right), std::min(top, bottom),
                                   std::max(left, right), std::max(top, bottom)};
  const int32_t id = in.formatId;
  // The planar copy works on separate planes, so packed YUYV is converted at its full size before
  // it is cut.
  if (id == kImageFormatYuyv422) {
    LImageFormat shape = LImageFormat::Make(kImageFormatYuv420, in.width, in.height);
    planar_.ReshapeLike(shape);
    if (!planar_.ConvertFrom(internal_.image))
      return false;
    frame->image.AllocateLikeDefault(
        LImageFormat::Make(kImageFormatYuv420, format_.width, format_.height));
    return RotateCropPlanar(rectangle, nullptr, frame->image, planar_) == ImageResult::kDone;
  }
  // The canvas takes its format from the frame at hand, as the copy does not convert.
  const LImageFormat canvas = LImageFormat::Make(id, format_.width, format_.height);
  if (IsPlanarImageFormat(id) || id == kImageFormatNv12) {
    frame->image.AllocateLikeDefault(canvas);
    return RotateCropPlanar(rectangle, nullptr, frame->image, internal_.image) ==
           ImageResult::kDone;
  }
  frame->image.ReshapeLike(canvas);
  return RotateCropImage(rectangle, frame->image, internal_.image) == ImageResult::kDone;
}

LVideoSource LVideoSource::MakeConverted(const LVideoSource& source,
                                         int32_t width,
                                         int32_t height) {
  if (source.HasError())
    return LVideoSource();
  LVideoSource wrapped = source;
  const int32_t id = source.Get()->GetFormat().formatId;
  // Relies on the numeric order of the format ids: those above NV12 are converted, the others go
  // to the filter as they are.
  if (id > kImageFormatNv12) {
    wrapped = MakeScaledSource(source, kImageFormatBgra32);
    if (wrapped.HasError())
      return LVideoSource();
  }
  return LVideoSource::Make<LVideoConvertFilter>(wrapped, width, height);
}
