/*
 * Builds and runs the scaling stage for video sources. CreateScaled settles the output size and a
 * pixel format to scale in, puts a converting source in front when that format differs from the
 * source's, and hands the resulting description to FrameCopySource. Its ReadFrame then compares
 * each frame with that description and scales only those that differ, keeping the scaler's cache_
 * from one frame to the next.
 */
#include "video/filters/frame_copy_source.h"

#include "image/format/pixel_formats.h"
#include "video/filters/converting_video_source.h"

namespace {

// When set, it replaces the whole of CreateScaled, the size checks included.
LVideoSource::ScaledSourceMaker g_scaledSourceMakerForTesting = nullptr;

// Odd sizes of the YUV formats, whose chroma covers pixel pairs, round up to even.
int32_t EvenForYuv(int32_t formatId, int32_t size) {
  const bool yuv = formatId >= kImageFormatYuyv422 && formatId <= kImageFormatNv12;
  // 641 becomes 642, while 0 stays 0 and -1 becomes 0, so CreateScaled still refuses them.
  return yuv && (size & 1) ? size + 1 : size;
}

}  // namespace

FrameCopySource::FrameCopySource(const LVideoSource& source,
                                 const VideoStageDescription& description)
    : LVideoSourceFilter(source) {
  format_ = description.format;
  frameRate_ = description.frameRate;
  nominalFrameRate_ = description.nominalFrameRate;
}

bool FrameCopySource::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs)) {
    EnterErrorState(2);
    return false;
  }
  const LImageFormat& in = frame->image.GetFormat();
  // Strides are not compared, so a frame passed through may have others than format_ states.
  if (in.formatId == format_.formatId && in.width == format_.width && in.height == format_.height)
    return true;
  scaled_.AllocateLike(format_, format_.rowStride, format_.uStride, format_.vStride);
  return scaled_.ScaleFrom(frame->image, &cache_) && frame->image.MoveFrom(scaled_);
}

LVideoSource LVideoSource::CreateScaled(const LVideoSource& source,
                                        int32_t width,
                                        int32_t height,
                                        uint8_t flags) {
  if (g_scaledSourceMakerForTesting)
    return g_scaledSourceMakerForTesting(source, width, height, flags);
  const LVideoSourceBase* base = source.Get();
  width = EvenForYuv(base->GetFormat().formatId, width);
  height = EvenForYuv(base->GetFormat().formatId, height);
  if (width <= 0 || height <= 0)
    return LVideoSource::Make<LVideoErrorSource>(-1, 6);
  VideoStageDescription description{base->GetFormat(), base->GetFrameRate(),
                                    base->GetNominalFrameRate()};
  LVideoSource stageInput = source;
  const int32_t id = description.format.formatId;
  // YUYV and NV12 scale as planar 4:2:0, RGBA as BGRA.
  const int32_t scaledId = id == kImageFormatYuyv422 || id == kImageFormatNv12 ? kImageFormatYuv420
                           : id == kImageFormatRgba32                          ? kImageFormatBgra32
                                                                               : id;
  // The description must take over the converter's format, or ReadFrame would find a mismatch in
  // every frame.
  if (scaledId != id) {
    stageInput = MakeScaledSource(source, scaledId);
    description.format = stageInput.Get()->GetFormat();
  }
  description.format.width = width;
  description.format.height = height;
  description.format.storageMode = kStoragePlanesInBlock;
  // Strides depend on the width and storage mode, so they are set last.
  description.format.SetStrideAlignment(16);
  return LVideoSource::Make<FrameCopySource>(stageInput, description);
}

void LVideoSource::SetScaledSourceMakerForTesting(ScaledSourceMaker maker) {
  g_scaledSourceMakerForTesting = maker;
}
