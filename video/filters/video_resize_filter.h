#pragma once

#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "image/scale/swscale_scaler.h"
#include "video/source/video_source_filter.h"

// The fitting source: scales each frame of the wrapped source to the largest size of its shape
// within a given size and centres it on a black canvas of that size (a fitted side within 1 of
// the canvas snaps to it). `bicubic` selects swscale's bicubic filter for YUV frames, else the
// bilinear one; packed frames scale by nearest neighbour. YUYV frames become planar 4:2:0. Frames
// of the canvas size pass unchanged. One reader thread.
class LVideoResizeFilter : public LVideoSourceFilter {
 public:
  LVideoResizeFilter(const LVideoSource& source, int32_t width, int32_t height, bool bicubic);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;

 private:
  bool bicubic_;
  LImageBuffer planar_;  // YUYV frames as 4:2:0
  LImageBuffer scaled_;
  SwscaleContextCache cache_;
};
