#pragma once

#include <cstdint>

#include "video/source/video_source_filter.h"

// Frames at a constant interval while the output time lies in [rangeStart, rangeEnd): a frame is
// repeated across gaps in the source, and frames that come late are moved onto the grid; outside
// the range frames pass with times that never go back. In error 2 for a rate of 0 or below. Sits
// on a look-ahead source (LVideoSource::WrapFiltered). One reader thread.
class LVideoConstantRateFilter : public LVideoSourceFilter {
 public:
  LVideoConstantRateFilter(const LVideoSource& source,
                           int64_t rangeStartMs,
                           int64_t rangeEndMs,
                           double fps);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;
  bool Query(int32_t id, void* data) override;

 private:
  void DropHeld();
  // The next frame's time of the wrapped source, its length when it cannot tell.
  int64_t NextTime(LWaitInterface* owner, uint32_t limitMs);

  int64_t interval_ = 0;
  int64_t current_ = 0;
  int64_t rangeStart_ = 0;
  int64_t rangeEnd_ = 0;
  VideoFrame held_;
};
