#pragma once

#include <cstdint>

#include "video/source/video_source_filter.h"

class LWaitInterface;

// Hands out at most one frame per output interval (1000 / fps ms): frames that would come sooner
// are skipped, a frame that comes early is stamped with the interval's time. Sits on a look-ahead
// source (LVideoSource::WithRate) so that it can see the next frame's time. One reader thread.
class LVideoFrameRateLimiter : public LVideoSourceFilter {
 public:
  LVideoFrameRateLimiter(const LVideoSource& source, double fps);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;
  bool Query(int32_t id, void* data) override;

 private:
  int64_t interval_ = 0;
  int64_t lastTime_ = 0;
  bool first_ = true;
};

// The interval of `fps` in whole milliseconds (rounded), 0 for a rate of 0.
int64_t FrameIntervalMs(double fps);
// The wrapped source's answer to the next-frame-time question; false when it gives none.
bool AskNextFrameTime(const LVideoSource& source,
                      LWaitInterface* owner,
                      uint32_t limitMs,
                      int64_t* t);
