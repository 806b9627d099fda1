#pragma once

#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "image/scale/swscale_scaler.h"
#include "video/source/video_source_filter.h"

// What a stage of the frame pipeline delivers: the frames' format record and rates.
struct VideoStageDescription {
  LImageFormat format;
  double frameRate = 30.0;
  double nominalFrameRate = 30.0;
};

// The frame copy stage: hands each frame of the wrapped source on in the description's format
// and size, untouched when it already has them, else scaled into a frame of that shape (its
// strides included). The frames keep their times. A failed read of the wrapped source (also its
// end) puts the stage into the final error state 2. One reader thread.
class FrameCopySource : public LVideoSourceFilter {
 public:
  FrameCopySource(const LVideoSource& source, const VideoStageDescription& description);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;

 private:
  LImageBuffer scaled_;
  SwscaleContextCache cache_;
};
