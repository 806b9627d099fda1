#pragma once

#include "video/source/video_source_filter.h"

// Delivers the wrapped source's frames with every pixel made opaque (alpha flattened), unless
// `keepAlpha`; a frame that cannot be flattened ends the read with false. One reader thread.
class OpaqueVideoSource : public LVideoSourceFilter {
 public:
  OpaqueVideoSource(const LVideoSource& source, bool keepAlpha)
      : LVideoSourceFilter(source), keepAlpha_(keepAlpha) {}

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;

 private:
  bool keepAlpha_;
};
