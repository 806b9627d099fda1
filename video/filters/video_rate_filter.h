#pragma once

#include <cstdint>
#include <memory>

#include "video/source/video_source_filter.h"

// The rate as the exact fraction b / a that the audio time-stretcher realises at `sampleRateHz`:
// a is the stretcher's step (an eighth of its FFT size), b = round(|rate| x a). Both 0 for a
// sample rate below 1.
struct RateFraction {
  int64_t a = 0;
  int64_t b = 0;
};
RateFraction RateToFraction(int32_t sampleRateHz, double rate);

// The time a source span of `valueMs` takes at `rate` (value / |rate|) in the rate filter's own
// arithmetic: value x a / b in 64 bits, or value / |rate| when there is no fraction. The unknown
// length stays unknown.
int64_t ScaleByRationalRate(int64_t valueMs, int32_t sampleRateHz, double rate);

// Plays a source faster, slower or backwards in step with time-stretched sound. Forwards, frames
// pass through with their times mapped (optionally with one blended frame between the two of
// each pair in slow motion); backwards, the source is decoded forwards in chunks that are handed
// out newest first. Made by the dictation player at each speed change; one reader thread.
class LVideoRateFilter : public LVideoSourceFilter {
 public:
  LVideoRateFilter(const LVideoSource& source, bool blend, int32_t sampleRateHz, double rate);
  ~LVideoRateFilter() override;

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;
  bool Query(int32_t id, void* data) override;

  virtual int64_t MapToOutputTime(int64_t sourceMs) const;
  virtual int64_t MapToSourceTime(int64_t outputMs) const;

  double GetRate() const { return rate_; }
  uint32_t GetChunkLengthMs() const { return chunkLength_; }
  uint64_t GetMemoryThreshold() const { return memoryThreshold_; }

 private:
  struct Node {
    std::unique_ptr<Node> next;
    VideoFrame frame;
  };

  bool ReadBackwards(VideoFrame* frame);
  bool ReadBlended(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs);
  // Decodes [chunkStart_, chunkEnd_) of the wrapped source into the cache, newest first.
  bool LoadChunk();
  // Backwards: whether the cache holds every frame before source time `sourceMs` that a chunk
  // loaded for it would hand out, but the one handed out last.
  bool KeepsChunkFor(int64_t sourceMs) const;
  void ClearCache();
  static void Empty(VideoFrame* frame);

  std::unique_ptr<Node> cache_;
  int64_t sourceLength_ = 0;
  int64_t position_ = 0;
  uint32_t chunkLength_ = 4000;
  int64_t chunkStart_ = 0;
  int64_t chunkEnd_ = 0;
  VideoFrame previous_;
  VideoFrame pending_;
  double rate_ = 1.0;
  bool blend_ = false;
  int64_t stepSource_ = 0;  // a
  int64_t stepOutput_ = 0;  // b
  uint64_t memoryThreshold_ = 0;
};
