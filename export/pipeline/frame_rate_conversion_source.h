#pragma once

#include <cstdint>

#include "video/source/video_frame.h"
#include "video/source/video_source_filter.h"

// The time in milliseconds of output frame `index` at `rate` frames per second, shifted by
// `offsetMs`: floor(index x 1000 / rate + 0.5) + offset; a rate of (almost) 0 gives the offset.
int64_t RateFrameTime(uint32_t index, double rate, int64_t offsetMs);

// Runs a source at a fixed frame rate: each output frame shows the source frame that is on screen
// at its time, source frames between two output times are dropped and a source frame that lasts
// over several output times is handed out again (a copy) for each. The wrapped source must answer
// kVideoQueryNextFrameTime for the pictures to follow it; one that cannot is treated as if its
// current frame lasted to its end. One reader thread.
class FrameRateConversionSource : public LVideoSourceFilter {
 public:
  // Output frames start near `startMs`, aligned to the rate's frame grid.
  FrameRateConversionSource(const LVideoSource& source, int64_t startMs, double rate);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;
  // kVideoQueryNextFrameTime answers the time of the next output frame; other queries go to the
  // wrapped source.
  bool Query(int32_t id, void* data) override;

  int64_t GetOffset() const { return offset_; }

 private:
  int64_t TimeOf(uint32_t index) const { return RateFrameTime(index, rate_, offset_); }
  // The wrapped source's next frame time, its length when it cannot tell.
  int64_t SourceNextTime(LWaitInterface* owner, uint32_t limitMs);

  double rate_;
  int64_t offset_ = 0;
  uint32_t frameIndex_ = 0;
  VideoFrame held_;
  bool holding_ = false;
};

// `source` run at `rate` frames per second from `startMs`. Sources cannot change their own rate,
// so the source is always wrapped in a FrameRateConversionSource; one that cannot tell the time of
// its next frame is first given a one-frame look-ahead. A source in error is returned as it is.
LVideoSource WithFrameRate(const LVideoSource& source, int64_t startMs, double rate);
