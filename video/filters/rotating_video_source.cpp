/*
 * Turns and crops each frame of a wrapped source. The constructor settles the input format, the
 * angle and the rectangle and derives the output size from them. ReadFrame then pulls a frame into
 * `turned_`, fills the caller's image through the planar or the packed copy and carries time and
 * tag over. The rectangle is given in coordinates of the turned frame, not of the source.
 */
#include "video/filters/rotating_video_source.h"

#include <utility>

#include "core/threads/wait_interface.h"
#include "image/format/pixel_formats.h"
#include "video/filters/converting_video_source.h"

namespace {

// The source in a format the turning copy takes: YUYV as planar 4:2:0, and the formats without a
// copy of their own (RGB555, RGB24, uninterpreted 32-bit, 4- and 8-bit) as BGRA.
LVideoSource WithTurnableFormat(const LVideoSource& source) {
  const int32_t id = source.Get()->GetFormat().formatId;
  if (id == kImageFormatYuyv422)
    return MakeScaledSource(source, kImageFormatYuv420);
  if (id == kImageFormatRgb555 || id == kImageFormatRgb24 || id == kImageFormatOpaque32 ||
      id == kImageFormat4Bit || id == kImageFormat8Bit)
    return MakeScaledSource(source, kImageFormatBgra32);
  return source;
}

}  // namespace

RotatingVideoSource::RotatingVideoSource(const LVideoSource& source,
                                         int32_t angle,
                                         const VideoCropRect& crop)
    : LVideoSourceFilter(WithTurnableFormat(source)) {
  // The remainder keeps the sign of the angle: -90 stays -90 and becomes 270 below, while 450
  // becomes 90.
  params_.angle = angle % 360;
  if (params_.angle < 0)
    params_.angle += 360;
  params_.left = crop.left;
  params_.top = crop.top;
  params_.right = crop.right;
  params_.bottom = crop.bottom;
  // Corners given in reverse are put in order: left 100 and right 0 become 0 and 100, so the width
  // below comes out as 100.
  if (params_.right < params_.left)
    std::swap(params_.left, params_.right);
  if (params_.bottom < params_.top)
    std::swap(params_.top, params_.bottom);
  // Must come before the size is derived, as an all-zero rectangle would give a 0 x 0 output.
  if (format_.width >= 1 && format_.height >= 1)
    SetDefaultCrop(format_.width, format_.height);
  if (format_.aspect.num != format_.aspect.den)
    format_.aspect = LRational{1, 1};
  format_.width = params_.right - params_.left;
  format_.height = params_.bottom - params_.top;
  format_.storageMode = kStoragePlanesInBlock;
  format_.ComputeStrides();
}

void RotatingVideoSource::SetDefaultCrop(int32_t width, int32_t height) {
  // One nonzero edge is enough to count as a chosen rectangle, so later calls from ReadFrame leave
  // it alone.
  if (params_.left != 0 || params_.top != 0 || params_.right != 0 || params_.bottom != 0)
    return;
  // Quarter turns swap the sides: 40 x 30 at 270 degrees gives right 30 and bottom 40.
  const bool across = params_.angle % 180 != 0;
  const int32_t turnedWidth = across ? height : width;
  const int32_t turnedHeight = across ? width : height;
  // A negative side becomes the left or top edge, which keeps the rectangle ordered around 0.
  if (turnedWidth < 0)
    params_.left = turnedWidth;
  else
    params_.right = turnedWidth;
  if (turnedHeight < 0)
    params_.top = turnedHeight;
  else
    params_.bottom = turnedHeight;
}

bool RotatingVideoSource::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (!LVideoSourceFilter::ReadFrame(owner, &turned_, limitMs) || HasError())
    return false;
  const LImageFormat& in = turned_.image.GetFormat();
  // A frame may arrive in another format than the one announced; the output follows it, and its
  // strides depend on the format.
  if (in.formatId != format_.formatId) {
    format_.formatId = in.formatId;
    format_.ComputeStrides();
  }
  SetDefaultCrop(in.width, in.height);
  frame->image.ReshapeLike(format_);
  frame->time = turned_.time;
  frame->tag = turned_.tag;
  // A format that neither branch below takes keeps this value and so ends in the error state.
  ImageResult result = ImageResult::kFailed;
  const int32_t id = in.formatId;
  if (IsPlanarImageFormat(id) || id == kImageFormatNv12) {
    result = RotateCropPlanar(params_, owner, frame->image, turned_.image);
  } else if (id >= kImageFormatBgra32 && id <= kImageFormatRgba32) {
    // The packed copy takes no progress object, so a stop is looked for once before it and
    // progress jumps to full after it.
    if (owner && owner->IsCancelled()) {
      result = ImageResult::kCancelled;
    } else {
      result = RotateCropImage(params_, frame->image, turned_.image);
      if (owner)
        owner->SetProgress(1.0);
    }
  }
  if (result == ImageResult::kFailed)
    EnterErrorState(2);
  return result == ImageResult::kDone;
}
