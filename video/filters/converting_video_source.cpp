/*
 * Changes the pixel format of frames on their way through, leaving size and times alone. The
 * constructor announces the target format up front, and ReadFrame brings each frame to it, working
 * in converted_ and then moving the result into the caller's frame.
 */
#include "video/filters/converting_video_source.h"

#include "image/format/pixel_formats.h"

ConvertingVideoSource::ConvertingVideoSource(const LVideoSource& source, int32_t formatId)
    : LVideoSourceFilter(source) {
  format_ = LImageFormat::Make(formatId, format_.width, format_.height);
}

bool ConvertingVideoSource::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
    return false;
  LImageBuffer& image = frame->image;
  const int32_t target = format_.formatId;
  if (image.GetFormat().formatId == target)
    return true;
  if (!ImageFormatHasAlpha(target) && ImageFormatHasAlpha(image.GetFormat().formatId) &&
      image.FlattenAlpha() != ImageResult::kDone) {
    EnterErrorState(2);
    return false;
  }
  // The shape comes from the frame itself, not from format_, so a frame whose size differs from
  // the announced one keeps its size; strides are recomputed for the new format.
  LImageFormat shape = image.GetFormat();
  shape.formatId = target;
  shape.storageMode = kStoragePlanesInBlock;
  shape.ComputeStrides();
  converted_.ReshapeLike(shape);
  const LImageFormat& done = converted_.GetFormat();
  if (!converted_.ConvertFrom(image) || !converted_.IsValid() || done.formatId != target ||
      done.width != image.GetFormat().width || done.height != image.GetFormat().height) {
    EnterErrorState(7);
    return false;
  }
  return image.MoveFrom(converted_);
}

LVideoSource MakeScaledSource(const LVideoSource& source, int32_t formatId) {
  return LVideoSource::Make<ConvertingVideoSource>(source, formatId);
}
