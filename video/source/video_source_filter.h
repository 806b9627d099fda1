#pragma once

#include "video/source/video_source.h"

// The base of every filter: a source that wraps another (retained for the filter's life) and
// starts with its format, rates and length. Unless a filter overrides them, its operations answer
// its own error when set, else the wrapped source's, and forward everything else to it.
class LVideoSourceFilter : public LVideoSourceBase {
 public:
  explicit LVideoSourceFilter(const LVideoSource& source);

  bool HasError() const override;
  uint8_t GetError() const override;
  // The filter read: the wrapped source's frame, accepted only with a store and a valid format.
  // At the wrapped source's end, a filter of unknown length takes the length that source may have
  // learnt there.
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;
  bool SpareOperation1() override;
  bool SpareOperation2() override;
  bool Query(int32_t id, void* data) override;

 protected:
  const LVideoSource& Source() const { return source_; }
  // Puts the filter into a final error state: `code`, the empty format and rate 30.0.
  void EnterErrorState(uint8_t code);

 private:
  LVideoSource source_;
};
