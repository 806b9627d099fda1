#pragma once

#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "video/source/video_source_filter.h"

// Delivers the wrapped source's frames in one pixel format (same size and rate): frames already
// in it pass as they are, others are converted (alpha flattened first when the target has none).
// A failed flattening puts the source into error 2, a failed conversion into error 7 (both final:
// empty format, rate 30.0). One reader thread; held through LVideoSource handles.
class ConvertingVideoSource : public LVideoSourceFilter {
 public:
  ConvertingVideoSource(const LVideoSource& source, int32_t formatId);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;

 private:
  LImageBuffer converted_;  // reused from frame to frame
};

// `source`'s frames in pixel format `formatId`, through a ConvertingVideoSource.
LVideoSource MakeScaledSource(const LVideoSource& source, int32_t formatId);
