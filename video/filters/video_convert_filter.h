#pragma once

#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "video/source/video_source_filter.h"

// The canvas source: puts each frame of the wrapped source, unscaled, in the centre of a canvas of
// a given size, cropping what is larger and padding what is smaller with black (zero in packed
// frames, Y 16 (0 full range) and U, V 128 in YUV ones). YUYV frames become planar 4:2:0. Frames
// of the canvas size are moved through without a copy; a 0 x 0 canvas gives empty frames. One
// reader thread; the internal frame's pixel store is reused from frame to frame.
class LVideoConvertFilter : public LVideoSourceFilter {
 public:
  LVideoConvertFilter(const LVideoSource& source, int32_t width, int32_t height);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;

 private:
  VideoFrame internal_;
  LImageBuffer planar_;  // YUYV frames as 4:2:0
};
