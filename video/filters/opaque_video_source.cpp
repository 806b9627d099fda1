/*
 * Reads from the wrapped source, then flattens the frame's alpha in place unless `keepAlpha_` is
 * set.
 */
#include "video/filters/opaque_video_source.h"

bool OpaqueVideoSource::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
    return false;
  return keepAlpha_ || frame->image.FlattenAlpha() == ImageResult::kDone;
}
